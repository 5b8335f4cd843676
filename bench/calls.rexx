/* calls.rexx: what one call of each worker function costs a REXX program
 * under regina, for strings and files of 0, 115 and 4096 bytes, with glibc's
 * malloc as it is and with its heap trimming off; and what 4 KiB cost
 * through the gzip command, as a program without these packages would do it.
 *
 *   regina calls.rexx TEXTFILE FOLDER [SCALE]
 *
 * The strings are slices of TEXTFILE; SCALE (default 1) multiplies the
 * calls timed.  Each figure is the median of five child programs (this one
 * with --measure), so that the trimming setting reaches only them.  A child
 * gives the least of five timings: on a shared machine other load only adds
 * time, while what a call costs itself is in every timing. */
options NOEXT_COMMANDS_AS_FUNCS
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
/* Each function's call, as the timed loop makes it. */
calls = 'kvtDeflateString(s) TmwkString(n,s) kvtInflateString(k) DetmwkString(lt,t)',
        'kvtDeflateFile(plain,made) kvtInflateFile(kgz,back) TmwkFile(plain,made)',
        'DetmwkFile(tgz,back)'
parse arg mode .
if mode == '--measure' then do
   parse arg . what bytes source work out scale .
   do w = 1 to words(calls)
      if abbrev(word(calls, w), what'(') then exit measure(word(calls, w), bytes, source, work, out, scale)
   end
   exit 2
end
parse arg source work scale .
if work = '' then do
   say 'usage: regina calls.rexx TEXTFILE FOLDER [SCALE]'
   exit 2
end
if scale = '' then scale = 1
parse source . . me
rows = 0
do z = 1 to 3
   do f = 1 to words(calls)
      rows = rows + 1
      row.rows = left(word(calls, f), pos('(', word(calls, f)) - 1) word('0 115 4096', z)
   end
end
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
gzip_us = gzip_command(slice(source, 4096), work, 100 * scale)
if gzip_us < 0 then exit 1

say left('function', 17) right('bytes', 5) right('us/call', 9) right('untrimmed', 10),
    right('ratio', 6) right('gzip/ours', 10)
targets = ''
do i = 1 to rows
   parse var row.i what bytes
   ours = median_of(1, i)
   free = median_of(2, i)
   ratio = ours / max(free, 0.001)
   faster = gzip_us / max(ours, 0.001)
   shown = ''
   if bytes == 4096 then shown = format(faster, 6, 0)'x'
   say left(what, 17) right(bytes, 5) right(format(ours, , 1), 9) right(format(free, , 1), 10),
       right(format(ratio, , 2), 6) right(shown, 10)
   if what \== 'kvtDeflateString' & what \== 'TmwkString' then iterate
   if bytes < 4096 then
      targets = targets || target(what',' bytes 'bytes from REXX, per call over heap trimming off',,
                                  'at most 1.50', format(ratio, , 2), ratio <= 1.5)
   else
      targets = targets || target(what',' bytes 'bytes from REXX, gzip command over ours',,
                                  'at least 150', format(faster, , 0), faster >= 150)
end
say left('gzip -c', 17) right(4096, 5) right(format(gzip_us, , 1), 9),
    '   (address system, through files)'
say strip(targets, 'T', '0a'x)
exit 0

/* One row of the table of targets, and the end of its line. */
target: procedure
   parse arg row, goal, latest, met
   return '|' row '|' goal '|' latest '|' word('no yes', met + 1) '|' || '0a'x

median_of: procedure expose sample. rounds
   parse arg column, i
   do r = 1 to rounds
      v.r = sample.column.i.r
   end
   /* An insertion sort, then the middle. */
   do r = 2 to rounds
      x = v.r
      do j = r - 1 to 1 by -1 while v.j > x
         k = j + 1
         v.k = v.j
      end
      k = j + 1
      v.k = x
   end
   m = (rounds + 1) % 2
   n = rounds % 2 + 1
   return (v.m + v.n) / 2

/* Microseconds per call of `gzip -c` on the string `s` through files: the
 * least of three timings of `count` calls; -1 when it did not give s back. */
gzip_command: procedure
   parse arg s, work, count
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
   if kvtInflateString(g) == s then return least * 1000000 / count
   say 'calls.rexx: the gzip command did not give the string back'
   return -1

/* The first n bytes of the file `name`, or the whole file when n is omitted. */
slice: procedure
   parse arg name, n
   if n == '' then n = chars(name)
   text = charin(name, 1, n)
   call stream name, 'c', 'close'
   return text

/* One child: `count` calls of `expr` on `n` bytes, timed five times;
 * the least microseconds per call go to the file `out`.  Every result is
 * checked first: a fast wrong answer counts for nothing. */
measure: procedure
   parse arg expr, n, source, work, out, scale
   call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
   call TmwkLoadFuncs
   s = slice(source, n)
   k = kvtDeflateString(s)
   t = TmwkString(n, s)
   lt = length(t)
   if length(s) \= n | kvtInflateString(k) \== s | DetmwkString(lt, t) \== s then do
      say 'calls.rexx: no member of' n 'bytes of' source 'that holds its string'
      return 1
   end
   plain = work'/calls.'n
   kgz = plain'.kvt.gz'
   tgz = plain'.tmwk.gz'
   back = plain'.back'
   made = plain'.out.gz'
   count = 1000 * scale
   if n == 4096 then count = 200 * scale
   if pos('File(', expr) > 0 then do
      count = 100 * scale
      call stream plain, 'c', 'open write replace'
      call charout plain, s
      call stream plain, 'c', 'close'
      if kvtDeflateFile(plain, kgz) \== '0' | TmwkFile(plain, tgz) \== '' |,
         kvtInflateFile(kgz, back) \== '0' | slice(back) \== s |,
         DetmwkFile(tgz, back) \== '' | slice(back) \== s then do
         say 'calls.rexx: a file of' n 'bytes did not come back'
         return 1
      end
   end
   /* The loop is interpreted once per timing: it runs as a written one would. */
   least = ''
   do rep = 1 to 5
      call time 'R'
      interpret 'do i = 1 to count; r =' expr'; end'
      us = time('E') * 1000000 / count
      if least == '' | us < least then least = us
   end
   address system 'rm -f' plain kgz tgz back made
   call lineout out, least
   call stream out, 'c', 'close'
   return 0
