/* File and string round trips through tamwick under regina, with the bytes
   0D 0A 1A and 00 inside the data. */
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call TmwkLoadFuncs

pattern = 'Line one' || '0D0A'x || 'end of file?' || '1A'x || 'zero' || '00'x || xrange('00'x, 'FF'x)
sizes = '0 1 4095 4096 4097 8192 10000'
do i = 1 to words(sizes)
  n = word(sizes, i)
  data = left(copies(pattern, n % length(pattern) + 1), n)

  /* Files */
  plain = 'plain' || n; packed = plain || '.gz'; back = plain || '.back'
  call stream plain, 'C', 'OPEN WRITE REPLACE'
  call charout plain, data
  call stream plain, 'C', 'CLOSE'
  call check TmwkFile(plain, packed) == '', 'TmwkFile of' n 'bytes'
  call check DetmwkFile(packed, back) == '', 'DetmwkFile of' n 'bytes'
  call check chars(back) == n, 'size after the file round trip of' n
  if n > 0 then
    call check charin(back, 1, n) == data, 'file round trip of' n 'bytes'
  call stream back, 'C', 'CLOSE'

  /* Strings */
  member = TmwkString(length(data), data)
  call check left(member, 10) == '1F8B08000000000000FF'x, 'header for' n
  call check right(member, 4) == reverse(d2c(n, 4)), 'ISIZE for' n
  call check DetmwkString(length(member), member) == data, 'string round trip of' n
end

/* The length counts, not the string: zero bytes inside are data. */
s = 'a' || '000000'x || 'b'
m = TmwkString(length(s), s)
call check DetmwkString(length(m), m) == s, 'zero bytes inside a string'
m2 = TmwkString(2, s)
call check DetmwkString(length(m2), m2) == 'a' || '00'x, 'length shorter than the string'
call check length(TmwkString(0, '')) == 20, 'member of no data'
call check right(TmwkString(300, copies('x', 300)), 4) == '2C010000'x, '300 bytes'

/* Statuses and incorrect calls */
call check TmwkFile('no-such-file', 'never.gz') == '1', 'missing source is status 1'
call check stream('never.gz', 'C', 'QUERY EXISTS') == '', 'no target made for a missing source'
call check TmwkFile(plain, 'no-such-dir/x.gz') == '2', 'target that cannot be made is status 2'
call check TmwkFile(plain, plain) == '2', 'a file onto itself is status 2'
call check chars(plain) == 10000, 'the source is kept'
call stream plain, 'C', 'CLOSE'
call check error_of("TmwkFile('', 'x.gz')") == 40, 'empty file name'
call check error_of("DetmwkString(17, copies('a', 17))") == 40, 'member under 18 bytes'
call check error_of("DetmwkString(length(m), left(m, length(m) - 1))") == 40, 'data shorter than the length'
call check error_of("TmwkString(-1, 'abc')") == 40, 'negative length'
damaged = left(m, 10) || '07'x || substr(m, 12)
call check error_of("DetmwkString(length(damaged), damaged)") == 40, 'damaged member'

say 'round trips: all passed'
exit 0

/* The error number that evaluating the expression raises, or 0. */
error_of: procedure expose m damaged
  parse arg expression
  signal on syntax name error_of_raised
  interpret 'value =' expression
  return 0
error_of_raised:
  return rc

check:
  if \arg(1) then do
    say 'FAILED:' arg(2)
    exit 1
  end
  return
