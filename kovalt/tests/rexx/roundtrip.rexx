/* Files and strings come back byte for byte through kovalt at every level,
   with 0D 0A 1A and 00 bytes inside. Exit code 0 means every check held. */
options noext_commands_as_funcs
failures = 0
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs

/* All 256 byte values, line ends, end-of-file marks and zero bytes, over
   several 32768-byte copy buffers. */
data = ''
do i = 1 to 400
  data = data || 'line' i || '0D0A'x || '1A00'x || xrange('00'x, 'FF'x)
end

do c = 1 to 3
  select
    when c = 1 then sample = ''
    when c = 2 then sample = '0D0A1A00'x || 'x'
    otherwise sample = data
  end
  call write 'rt.in', sample
  do level = 0 to 9
    call check kvtDeflateFile('rt.in', 'rt.gz', level) == '0', 'deflate file level' level
    call check kvtInflateFile('rt.gz', 'rt.out') == '0', 'inflate file level' level
    call check read('rt.out') == sample, 'file round trip, level' level 'size' length(sample)
    member = kvtDeflateString(sample, level)
    call check length(member) >= 20, 'member length at level' level
    call check kvtInflateString(member) == sample, 'string round trip, level' level
  end
end

/* Only the first character of a file level counts. */
call write 'rt.in', data
call check kvtDeflateFile('rt.in', 'rt12.gz', '12') == '0', 'file level 12'
call check kvtDeflateFile('rt.in', 'rt1.gz', '1') == '0', 'file level 1'
call check read('rt12.gz') == read('rt1.gz'), 'level 12 is level 1'
call check kvtDeflateFile('rt.in', 'rt.gz') == '0', 'default level'
call check kvtDeflateFile('rt.in', 'rt6.gz', 6) == '0', 'level 6'
call check read('rt.gz') == read('rt6.gz'), 'default level is 6'
call check kvtDeflateString(data) == kvtDeflateString(data, '006'), 'string level 006 is 6'

/* Statuses seen from REXX. */
call check kvtDeflateFile('no-such-file', 'x.gz') == '1', 'missing source gives 1'
call check kvtDeflateFile('rt.in', 'no/such/dir/x.gz') == '2', 'bad target gives 2'
call check kvtDeflateFile('rt.in', './rt.in') == '2', 'the source itself as target gives 2'
call check read('rt.in') == data, 'source survives being named as target'
call check kvtInflateFile('rt.in', 'copy.out') == '0', 'non-gzip source is copied'
call check read('copy.out') == data, 'copy is exact'
member = kvtDeflateString(data)
call check kvtInflateString(left(member, length(member) % 2)) == '2', 'cut member gives 2'

/* A bad level raises error 40 and creates nothing. */
signal on syntax
bad = kvtDeflateFile('rt.in', 'bad.gz', 'x')
call check 0, 'level x did not raise an error'
after_syntax:
call kvtUnloadFuncs
if failures > 0 then do
  say failures 'check(s) failed'
  exit 1
end
say 'all checks passed'
exit 0

syntax:
  call check rc = 40, 'error 40 for level x, got' rc
  call check condition('C') == 'SYNTAX', 'condition is SYNTAX'
  call check stream('bad.gz', 'c', 'query exists') == '', 'no target for a bad level'
  signal after_syntax

write: procedure
  parse arg name, bytes
  call stream name, 'c', 'open write replace'
  call charout name, bytes
  call stream name, 'c', 'close'
  return

read: procedure
  parse arg name
  call stream name, 'c', 'open read'
  bytes = charin(name, 1, chars(name))
  call stream name, 'c', 'close'
  return bytes

check: procedure expose failures
  parse arg ok, what
  if ok \= 1 then do
    failures = failures + 1
    say 'FAILED:' what
  end
  return
