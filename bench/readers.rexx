/* readers.rexx: the two file readers called from REXX under regina, file
 * to file, beside the commands a REXX program could run instead on the same
 * gzip files through `address system`: gzip -dc, pigz -dc, igzip -dc and
 * libdeflate-gunzip -c, each writing the same target file.
 *
 *   regina readers.rexx CSVFILE ROUNDS FILE...
 *
 * Each FILE is compressed once with `gzip -6`; every contender then
 * decompresses FILE.gz into FILE.out, its result is compared with FILE
 * (a wrong answer fails the run), and the least wall-clock time of ROUNDS
 * timings counts.  MB/s are 10^6 bytes of FILE per second; the ratio is
 * against gzip -dc on the same file.  Commands not installed are left out.
 */
options NOEXT_COMMANDS_AS_FUNCS
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call TmwkLoadFuncs
parse arg csv rounds files
if files = '' then do
   say 'usage: regina readers.rexx CSVFILE ROUNDS FILE...'
   exit 2
end
readers = 'gzip_-dc kvtInflateFile DetmwkFile pigz_-dc igzip_-dc libdeflate-gunzip_-c'
say left('reader', 22) left('file', 18) right('MB/s', 9) right('vs gzip -dc', 12)
address system 'rm -f' csv
call lineout csv, 'reader,file,bytes,seconds,mbps,ratio_to_gzip'
do f = 1 to words(files)
   plain = word(files, f)
   packed = plain'.gz'
   target = plain'.out'
   address system 'gzip -6 -c' plain '>' packed
   bytes = stream(plain, 'c', 'query size')
   name = filespec('name', plain)
   gzip_s = ''
   do c = 1 to words(readers)
      reader = translate(word(readers, c), ' ', '_')
      ours = reader == 'kvtInflateFile' | reader == 'DetmwkFile'
      if \ours then do
         address system 'command -v' word(reader, 1) '>/dev/null'
         if rc \= 0 then iterate
      end
      call run_reader
      if result < 0 then exit 1
      seconds = result
      if reader == 'gzip -dc' then gzip_s = seconds
      ratio = ''
      if gzip_s \== '' then ratio = format(gzip_s / max(seconds, 1e-6), , 2)
      mbps = format(bytes / max(seconds, 1e-6) / 1e6, , 1)
      say left(reader, 22) left(name, 18) right(mbps, 9) right(ratio, 12)
      call lineout csv, reader','name','bytes','format(seconds, , 6)','mbps','ratio
   end
   address system 'rm -f' packed target
end
call stream csv, 'c', 'close'
exit 0

/* The least seconds of `rounds` runs of the reader; -1 on a wrong result. */
run_reader: procedure expose packed target plain rounds reader
   least = ''
   do r = 1 to rounds
      call time 'R'
      select
         when reader == 'kvtInflateFile' then ok = kvtInflateFile(packed, target) == '0'
         when reader == 'DetmwkFile' then ok = DetmwkFile(packed, target) == ''
         otherwise
            address system reader packed '>' target
            ok = rc == 0
      end
      s = time('E')
      if \ok then return fault()
      if least == '' | s < least then least = s
   end
   return checked(least)

checked: procedure expose plain target reader
   address system 'cmp -s' plain target
   if rc \= 0 then return fault()
   return arg(1)

fault: procedure expose reader plain
   say 'readers.rexx:' reader 'did not give back' plain
   return -1
