/* strings.rexx: a REXX program that compresses 1,000 strings of 4 KiB with
 * kvtDeflateString and with TmwkString, and then the same strings with the
 * gzip command, as a REXX program without these packages would have to:
 * write the string to a file, run `gzip -c` on it, read the result back.
 *
 *   regina strings.rexx TEXTFILE [COUNT [FOLDER [CSVFILE]]]
 *
 * The strings are 4 KiB slices of TEXTFILE at different places.  COUNT is
 * 1000 unless given; FOLDER (for the gzip command's files) is the current one.
 */
parse arg source count work csv
if source = '' then do
   say 'usage: regina strings.rexx TEXTFILE [COUNT [FOLDER [CSVFILE]]]'
   exit 2
end
if count = '' then count = 1000
if work = '' then work = '.'
size = 4096
target = 100

call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call TmwkLoadFuncs

text = charin(source, 1, chars(source))
call stream source, 'c', 'close'
span = length(text) - size
if span < 1 then do
   say 'strings.rexx:' source 'holds fewer than' size + 1 'bytes'
   exit 2
end
do i = 1 to count
   s.i = substr(text, 1 + (i * 997) // span, size)
end

call time 'R'
do i = 1 to count
   k.i = kvtDeflateString(s.i)
end
kvt = time('E')

call time 'R'
do i = 1 to count
   t.i = TmwkString(size, s.i)
end
tmwk = time('E')

input = work'/strings.in'
output = work'/strings.gz'
call time 'R'
do i = 1 to count
   call stream input, 'c', 'open write replace'
   call charout input, s.i
   call stream input, 'c', 'close'
   address system 'gzip -c' input '>' output
   g.i = charin(output, 1, chars(output))
   call stream output, 'c', 'close'
end
gz = time('E')
address system 'rm -f' input output

/* Every member must hold its string: a fast wrong answer counts for nothing. */
bad = 0
do i = 1 to count
   if kvtInflateString(k.i) \== s.i then bad = bad + 1
   if DetmwkString(length(t.i), t.i) \== s.i then bad = bad + 1
   if kvtInflateString(g.i) \== s.i then bad = bad + 1
end
if bad > 0 then do
   say 'strings.rexx:' bad 'members do not hold their strings'
   exit 1
end

say 'REXX,' count 'strings of 4 KiB:'
call report 'kvtDeflateString', kvt
call report 'TmwkString', tmwk
call report 'gzip -c (address system)', gz
exit 0

report: procedure expose gz count target csv
   parse arg what, seconds
   ratio = gz / max(seconds, 0.000001)
   line = left(what, 26) format(seconds, 4, 3) 's' format(seconds * 1000000 / count, 6, 1) 'us/call'
   verdict = ''
   shown = ''
   if what \= 'gzip -c (address system)' then do
      if ratio >= target then verdict = 'met'
      else verdict = 'MISSED'
      line = line '  gzip/ours' format(ratio, 6, 1)'x  target' target'x' verdict
      shown = target
   end
   say line
   if csv \= '' then
      call lineout csv, what','count','format(seconds,,6)','format(ratio,,1)','shown','verdict
   return
