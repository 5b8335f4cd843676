/* calls.rexx: what one call of each worker function costs a REXX program
 * under regina, for strings and files of 0, 115 and 4096 bytes, with glibc's
 * malloc as it is and with its heap trimming off, side by side; and what the
 * same 4 KiB cost through the gzip command, as a REXX program without these
 * packages would have to do it: write the string to a file, run `gzip -c` on
 * it, read the result back.
 *
 *   regina calls.rexx TEXTFILE FOLDER [SCALE]
 *
 * The strings are slices of TEXTFILE; FOLDER holds the files.  Each column
 * is measured by child programs of its own (this program with --measure),
 * so that the trimming setting reaches only them: the default column runs
 * without GLIBC_TUNABLES, the other with glibc.malloc.trim_threshold at
 * 256 MiB.  The children run in turns, and every figure is the median over
 * the rounds of each child's figure.  A child times its calls five times
 * and gives the least time per call: on a shared machine the other load
 * only ever adds time, while what a call costs itself (page faults and
 * system calls too) is in every timing.  SCALE (default 1) multiplies the
 * number of calls timed.
 */
options NOEXT_COMMANDS_AS_FUNCS
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
parse arg mode .
if mode == '--measure' then do
   parse arg . what bytes source work out scale .
   exit measure(what, bytes, source, work, out, scale)
end
parse arg source work scale .
if source = '' | work = '' then do
   say 'usage: regina calls.rexx TEXTFILE FOLDER [SCALE]'
   exit 2
end
if scale = '' then scale = 1
parse source . . me
functions = 'kvtDeflateString TmwkString kvtInflateString DetmwkString',
            'kvtDeflateFile kvtInflateFile TmwkFile DetmwkFile'
sizes = '0 115 4096'
rows = 0
do z = 1 to words(sizes)
   do f = 1 to words(functions)
      rows = rows + 1
      row.rows = word(functions, f) word(sizes, z)
   end
end
/* The two columns: glibc's malloc as it is, and without heap trimming. */
env.1 = 'env -u GLIBC_TUNABLES'
env.2 = 'env GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456'
rounds = 5
part = work'/calls.part'
do r = 1 to rounds
   do i = 1 to rows
      do c = 1 to 2
         address system 'rm -f' part
         address system env.c 'regina' me '--measure' row.i source work part scale
         if rc \= 0 then do
            say 'calls.rexx: the child' env.c 'failed on' row.i
            exit 1
         end
         sample.c.i.r = linein(part)
         call stream part, 'c', 'close'
      end
   end
end
address system 'rm -f' part

gzip_us = gzip_command(source, work, 100 * scale)
if gzip_us < 0 then exit 1

say left('function', 17) right('bytes', 5) right('us/call', 9) right('untrimmed', 10),
    right('ratio', 6) right('gzip/ours', 10) ' target'
do i = 1 to rows
   parse var row.i what bytes
   ours = median_of(1, i)
   free = median_of(2, i)
   ratio = ours / max(free, 0.001)
   deflating = what == 'kvtDeflateString' | what == 'TmwkString'
   faster = ''
   target = ''
   verdict = ''
   if deflating & bytes < 4096 then do
      target = 'ratio <= 1.5'
      if ratio <= 1.5 then verdict = 'met'; else verdict = 'MISSED'
   end
   if bytes == 4096 then do
      faster = gzip_us / max(ours, 0.001)
      if deflating then do
         target = 'gzip/ours >= 150'
         if faster >= 150 then verdict = 'met'; else verdict = 'MISSED'
      end
   end
   shown = ''
   if faster \== '' then do
      faster = format(faster, , 1)
      shown = format(faster, 6, 0)'x'
   end
   say left(what, 17) right(bytes, 5) right(format(ours, , 1), 9) right(format(free, , 1), 10),
       right(format(ratio, , 2), 6) right(shown, 10) ' 'target verdict
end
say left('gzip -c', 17) right(4096, 5) right(format(gzip_us, , 1), 9),
    '   (address system, through files)'
exit 0

median_of: procedure expose sample. rounds
   parse arg column, i
   do r = 1 to rounds
      v.r = sample.column.i.r
   end
   return median(rounds)

/* The median of v.1 to v.n (sorts them). */
median: procedure expose v.
   parse arg n
   do i = 2 to n
      x = v.i
      do j = i - 1 to 1 by -1 while v.j > x
         k = j + 1
         v.k = v.j
      end
      k = j + 1
      v.k = x
   end
   if n // 2 then do
      m = (n + 1) % 2
      return v.m
   end
   a = n % 2
   b = a + 1
   return (v.a + v.b) / 2

/* Microseconds per call of `gzip -c` on a 4 KiB string through files: the
 * least of three timings of `count` calls. */
gzip_command: procedure
   parse arg source, work, count
   s = slice(source, 4096)
   input = work'/calls.in'
   output = work'/calls.gz'
   least = ''
   do rep = 1 to 3
      call time 'R'
      do i = 1 to count
         call stream input, 'c', 'open write replace'
         call charout input, s
         call stream input, 'c', 'close'
         address system 'gzip -c' input '>' output
         g = charin(output, 1, chars(output))
         call stream output, 'c', 'close'
      end
      seconds = time('E')
      if least == '' | seconds < least then least = seconds
   end
   address system 'rm -f' input output
   if kvtInflateString(g) \== s then do
      say 'calls.rexx: the gzip command did not give the string back'
      return -1
   end
   return least * 1000000 / count

/* The first n bytes of the text file at `source`. */
slice: procedure
   parse arg source, n
   text = charin(source, 1, n)
   call stream source, 'c', 'close'
   return text

/* One child: `count` calls of one function on `n` bytes, timed five times;
 * the least microseconds per call go to the file `out`. */
measure: procedure
   parse arg what, n, source, work, out, scale
   call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
   call TmwkLoadFuncs
   s = slice(source, n)
   if length(s) \= n then do
      say 'calls.rexx:' source 'holds fewer than' n 'bytes'
      return 2
   end
   /* Every result must be right: a fast wrong answer counts for nothing. */
   k = kvtDeflateString(s)
   t = TmwkString(n, s)
   lt = length(t)
   if kvtInflateString(k) \== s | DetmwkString(lt, t) \== s then do
      say 'calls.rexx: a member of' n 'bytes does not hold its string'
      return 1
   end
   plain = work'/calls.'n
   kgz = plain'.kvt.gz'
   tgz = plain'.tmwk.gz'
   back = plain'.back'
   made = plain'.out.gz'
   if right(what, 4) == 'File' then do
      call stream plain, 'c', 'open write replace'
      call charout plain, s
      call stream plain, 'c', 'close'
      if kvtDeflateFile(plain, kgz) \== '0' | TmwkFile(plain, tgz) \== '' then do
         say 'calls.rexx: a file of' n 'bytes was not compressed'
         return 1
      end
      if kvtInflateFile(kgz, back) \== '0' | file_of(back) \== s |,
         DetmwkFile(tgz, back) \== '' | file_of(back) \== s then do
         say 'calls.rexx: a file of' n 'bytes did not come back'
         return 1
      end
      count = 100 * scale
   end
   else if n < 4096 then count = 1000 * scale
   else count = 200 * scale
   expr.kvtDeflateString = 'kvtDeflateString(s)'
   expr.TmwkString = 'TmwkString(n, s)'
   expr.kvtInflateString = 'kvtInflateString(k)'
   expr.DetmwkString = 'DetmwkString(lt, t)'
   expr.kvtDeflateFile = 'kvtDeflateFile(plain, made)'
   expr.kvtInflateFile = 'kvtInflateFile(kgz, back)'
   expr.TmwkFile = 'TmwkFile(plain, made)'
   expr.DetmwkFile = 'DetmwkFile(tgz, back)'
   which = translate(what)
   /* The loop is interpreted once per timing: it runs as a written one would. */
   least = ''
   do rep = 1 to 5
      call time 'R'
      interpret 'do i = 1 to count; r =' expr.which'; end'
      us = time('E') * 1000000 / count
      if least == '' | us < least then least = us
   end
   address system 'rm -f' plain kgz tgz back made
   call lineout out, least
   call stream out, 'c', 'close'
   return 0

/* The whole content of the file `name`. */
file_of: procedure
   parse arg name
   data = charin(name, 1, chars(name))
   call stream name, 'c', 'close'
   return data
