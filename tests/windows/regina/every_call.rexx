/* Every function of both packages, with their statuses and errors, each
   call's result printed and every member and gzip file written kept in the
   current folder.  same_as_linux.py runs it under Regina for Linux and
   under Regina for Windows and compares what each printed and wrote: it
   checks nothing itself, for its result is the comparison. */
options noext_commands_as_funcs
say 'register kovalt' RxFuncAdd('kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs')
say 'register tamwick' RxFuncAdd('TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS')
say 'register TmwkUnloadFuncs' RxFuncAdd('TmwkUnloadFuncs', 'TAMWICK', 'TMWKUNLOADFUNCS')
say 'kvtLoadFuncs' show(kvtLoadFuncs())
say 'TmwkLoadFuncs' show(TmwkLoadFuncs())

/* Data that text mode would change, over several buffers of the file
   functions, and small and empty data. */
text = ''
do i = 1 to 3000
  text = text || 'line' i || '0D0A'x || '1A00'x || d2c(i // 256)
end
call put 'text.bin', text
call put 'small.bin', 'Hello, gzip!'
call put 'empty.bin', ''

sources = 'text.bin small.bin empty.bin'
do s = 1 to words(sources)
  source = word(sources, s)
  do level = 0 to 9
    call show_call "kvtDeflateFile('"source"', '"source".kvt"level".gz', "level")"
  end
  call show_call "kvtDeflateFile('"source"', '"source".kvt.gz')"
  call show_call "kvtInflateFile('"source".kvt.gz', '"source".kvt.out')"
  call show_call "TmwkFile('"source"', '"source".tmwk.gz')"
  call show_call "DetmwkFile('"source".tmwk.gz', '"source".tmwk.out')"
  call show_call "kvtInflateFile('"source".tmwk.gz', '"source".cross1.out')"
  call show_call "DetmwkFile('"source".kvt9.gz', '"source".cross2.out')"
  data = get(source)
  do level = 0 to 9
    call keep source'.kvts'level'.gz', kvtDeflateString(data, level)
  end
  call keep source'.tmwks.gz', TmwkString(length(data), data)
  member = get(source'.kvts9.gz')
  say 'kvtInflateString' source show(kvtInflateString(member) == data)
  say 'DetmwkString' source show(DetmwkString(length(member), member) == data)
  member = get(source'.tmwks.gz')
  say 'kvtInflateString tamwick' source show(kvtInflateString(member) == data)
end

/* Statuses of the file functions. */
call show_call "kvtDeflateFile('no-such-file', 'x.gz')"
call show_call "kvtDeflateFile('small.bin', 'no-such-folder/x.gz')"
call show_call "kvtDeflateFile('small.bin', 'small.bin')"
call show_call "kvtInflateFile('no-such-file.gz', 'x')"
call show_call "kvtInflateFile('small.bin.kvt.gz', 'no-such-folder/x')"
call show_call "kvtInflateFile('small.bin', 'plain.copy')"
call show_call "TmwkFile('no-such-file', 'x.gz')"
call show_call "TmwkFile('small.bin', 'no-such-folder/x.gz')"
call show_call "TmwkFile('small.bin', 'small.bin')"
call show_call "DetmwkFile('no-such-file.gz', 'x')"
call show_call "DetmwkFile('small.bin.tmwk.gz', 'no-such-folder/x')"
call show_call "DetmwkFile('small.bin', 'plain.copy2')"
member = get('text.bin.kvt6.gz')
call put 'cut.gz', left(member, length(member) % 2)
call show_call "kvtInflateFile('cut.gz', 'cut.kvt.out')"
call show_call "DetmwkFile('cut.gz', 'cut.tmwk.out')"

/* Strings: what is refused, and how. */
call show_call "kvtDeflateString('a', 12)"
call show_call "kvtInflateString('not gzip at all')"
call show_call "kvtInflateString(left(get('text.bin.kvts6.gz'), 30))"
call show_call "TmwkString(3, 'abcdef')"
call show_call "TmwkString(0, '')"
call show_call "DetmwkString(5, 'not a member')"
call show_call "DetmwkString(3, TmwkString(1, 'a'))"

/* Incorrect calls: error 40, and nothing written. */
calls = "kvtLoadFuncs('x')|kvtUnloadFuncs('x')|kvtDeflateFile('small.bin')",
        "|kvtDeflateFile('small.bin', 'e.gz', 6, 1)|kvtDeflateFile('small.bin', 'e.gz', '')",
        "|kvtDeflateFile('small.bin', 'e.gz', 'x')|kvtInflateFile('e.gz')",
        "|kvtDeflateString()|kvtDeflateString('a', 'x')|kvtInflateString('a', 'b')",
        "|TmwkLoadFuncs('x')|TmwkUnloadFuncs('x')|TmwkFile('small.bin')|DetmwkFile()",
        "|TmwkString(3)|TmwkString('x', 'abc')|TmwkString(-1, 'abc')|DetmwkString(1)"
do while calls \== ''
  parse var calls expression '|' calls
  say strip(expression) '-> error' error_of(strip(expression))
end
say 'e.gz' show(stream('e.gz', 'c', 'query exists') == '')

/* The four readers on the inputs that rows.txt names (same_as_linux.py
   writes them: tests/support/reader_rows.py), where the fast engines and
   zlib could part ways: each file reader into a new target and into one
   that holds "keep me", each string reader on the whole file. */
do while lines('rows.txt') > 0
  name = linein('rows.txt')
  call show_call "kvtInflateFile('"name"', '"name".kvt.new')"
  call put name'.kvt.kept', 'keep me'
  call show_call "kvtInflateFile('"name"', '"name".kvt.kept')"
  call show_call "DetmwkFile('"name"', '"name".tmwk.new')"
  call put name'.tmwk.kept', 'keep me'
  call show_call "DetmwkFile('"name"', '"name".tmwk.kept')"
  member = get(name)
  call show_call "kvtInflateString(get('"name"'))"
  call put name'.kvts.out', kvtInflateString(member)
  call show_call "DetmwkString("length(member)", get('"name"'))"
  if error_of("DetmwkString("length(member)", get('"name"'))") = 0 then
    call put name'.tmwks.out', DetmwkString(length(member), member)
end
call stream 'rows.txt', 'c', 'close'

say 'kvtUnloadFuncs' show(kvtUnloadFuncs())
say 'TmwkUnloadFuncs' show(TmwkUnloadFuncs())
say 'after unloading' error_of("kvtDeflateString('a')") error_of("TmwkString(1, 'a')")
exit 0

/* Prints the expression and its value, or the error that it raised. */
show_call: procedure
  parse arg expression
  signal on syntax name show_call_error
  interpret 'value =' expression
  say expression '->' show(value)
  return
show_call_error:
  say expression '-> error' rc
  return

/* A result as printable text: the result itself when it is short text,
   else its length and its bytes in hexadecimal. */
show: procedure
  parse arg value
  if length(value) <= 40 & verify(value, xrange('20'x, '7E'x)) = 0 then return '"'value'"'
  if length(value) <= 40 then return length(value) 'bytes' c2x(value)
  return length(value) 'bytes' c2x(left(value, 20)) '...' c2x(right(value, 8))

keep: procedure
  parse arg name, value
  say 'kept' name show(value)
  call put name, value
  return

put: procedure
  parse arg name, bytes
  call stream name, 'c', 'open write replace'
  call charout name, bytes
  call stream name, 'c', 'close'
  return

get: procedure
  parse arg name
  call stream name, 'c', 'open read'
  bytes = charin(name, 1, chars(name))
  call stream name, 'c', 'close'
  return bytes

/* The error number that evaluating the expression raises, or 0. */
error_of: procedure
  parse arg expression
  signal on syntax name error_of_raised
  interpret 'value =' expression
  return 0
error_of_raised:
  return rc
