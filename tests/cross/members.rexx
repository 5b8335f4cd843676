/* Members and files pass between kovalt and tamwick in both directions,
   with both packages loaded in one regina process. */
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call TmwkLoadFuncs

pattern = 'Cross over' || '0D0A'x || 'ctrl-z' || '1A'x || 'zero' || '00'x || xrange('00'x, 'FF'x)
sizes = '0 1 300 4096 40000 100000'
do i = 1 to words(sizes)
  n = word(sizes, i)
  data = left(copies(pattern, n % length(pattern) + 1), n)

  /* Strings: kovalt writes, tamwick reads, at each level; and back. */
  do level = 0 to 9
    member = kvtDeflateString(data, level)
    call check DetmwkString(length(member), member) == data, 'kovalt level' level 'to tamwick,' n 'bytes'
  end
  member = TmwkString(length(data), data)
  call check kvtInflateString(member) == data, 'tamwick to kovalt,' n 'bytes'

  /* Files: TmwkFile to kvtInflateFile, kvtDeflateFile to DetmwkFile. */
  plain = 'cross' || n
  call stream plain, 'C', 'OPEN WRITE REPLACE'
  call charout plain, data
  call stream plain, 'C', 'CLOSE'
  call check TmwkFile(plain, plain'.tw.gz') == '', 'TmwkFile' n
  call check kvtInflateFile(plain'.tw.gz', plain'.kv.out') == '0', 'kvtInflateFile' n
  call check same_file(plain'.kv.out', data), 'tamwick file to kovalt,' n 'bytes'
  call check kvtDeflateFile(plain, plain'.kv.gz', 9) == '0', 'kvtDeflateFile' n
  call check DetmwkFile(plain'.kv.gz', plain'.tw.out') == '', 'DetmwkFile' n
  call check same_file(plain'.tw.out', data), 'kovalt file to tamwick,' n 'bytes'
end
say 'cross: all passed'
exit 0

same_file: procedure
  parse arg name, expected
  same = chars(name) == length(expected)
  if same & length(expected) > 0 then
    same = charin(name, 1, length(expected)) == expected
  call stream name, 'C', 'CLOSE'
  return same

check:
  if \arg(1) then do
    say 'FAILED:' arg(2)
    exit 1
  end
  return
