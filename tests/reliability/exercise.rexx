/* Calls every function of both packages, on good and on bad input, and
   checks each result.  Run by valgrind_leaks.py under valgrind; the
   program's exit code is the number of wrong results.
   Files: plain.txt, damaged.gz, stored.gz and stored.txt (what it holds)
   are written beforehand by the driver. */
failures = 0
signal on syntax name unexpected

call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call RxFuncAdd 'TmwkUnloadFuncs', 'TAMWICK', 'TMWKUNLOADFUNCS'
call TmwkLoadFuncs

data = charin('plain.txt', 1, chars('plain.txt'))
call stream 'plain.txt', 'c', 'close'
call expect 'plain.txt read', length(data) > 0, 1

/* kovalt: files */
call expect 'kvtDeflateFile', kvtDeflateFile('plain.txt', 'k.gz', '9'), '0'
call expect 'kvtInflateFile', kvtInflateFile('k.gz', 'k.out'), '0'
call expect 'kvtInflateFile data', contents('k.out') == data, 1
call expect 'kvtDeflateFile no source', kvtDeflateFile('missing.txt', 'k2.gz'), '1'
call expect 'kvtDeflateFile no folder', kvtDeflateFile('plain.txt', 'nodir/k.gz'), '2'
call expect 'kvtDeflateFile same file', kvtDeflateFile('plain.txt', './plain.txt'), '2'
call expect 'kvtInflateFile damaged', kvtInflateFile('damaged.gz', 'k3.out'), '1'
call expect 'kvtInflateFile stored, then long', kvtInflateFile('stored.gz', 'k5.out'), '0'
call expect 'kvtInflateFile stored, then long data', contents('k5.out') == contents('stored.txt'), 1
call expect 'kvtInflateFile no folder', kvtInflateFile('k.gz', 'nodir/k.out'), '2'
call expect40 "kvtDeflateFile('plain.txt', 'k4.gz', 'x')"
call expect40 "kvtInflateFile('k.gz')"

/* kovalt: strings */
m = kvtDeflateString(data)
call expect 'kvtDeflateString', kvtInflateString(m) == data, 1
call expect 'kvtDeflateString level 0', kvtInflateString(kvtDeflateString(data, 0)) == data, 1
call expect 'kvtDeflateString level 12', kvtDeflateString(data, 12), '2'
call expect 'kvtInflateString cut', kvtInflateString(left(m, length(m) % 2)), '2'
call expect 'kvtInflateString garbage', kvtInflateString(copies('garbage', 9)), '2'
bad = left(m, 10) || copies('ff'x, 40) || right(m, 8)   /* a reserved block type */
call expect 'kvtInflateString damaged', kvtInflateString(bad), '2'
call expect 'kvtInflateString empty', kvtInflateString(''), '2'
call expect40 "kvtDeflateString('abc', ' 5')"
call expect40 "kvtInflateString()"

/* tamwick: files */
call expect 'TmwkFile', TmwkFile('plain.txt', 't.gz'), ''
call expect 'DetmwkFile', DetmwkFile('t.gz', 't.out'), ''
call expect 'DetmwkFile data', contents('t.out') == data, 1
call expect 'TmwkFile no source', TmwkFile('missing.txt', 't2.gz'), '1'
call expect 'TmwkFile no folder', TmwkFile('plain.txt', 'nodir/t.gz'), '2'
call expect 'TmwkFile same file', TmwkFile('plain.txt', './plain.txt'), '2'
call expect 'DetmwkFile damaged', DetmwkFile('damaged.gz', 't3.out'), '1'
call expect 'DetmwkFile stored, then long', DetmwkFile('stored.gz', 't5.out'), ''
call expect 'DetmwkFile stored, then long data', contents('t5.out') == contents('stored.txt'), 1
call expect 'DetmwkFile no folder', DetmwkFile('t.gz', 'nodir/t.out'), '2'
call expect40 "TmwkFile('plain.txt')"
call expect40 "DetmwkFile('', 't4.out')"

/* tamwick: strings */
t = TmwkString(length(data), data)
call expect 'TmwkString', DetmwkString(length(t), t) == data, 1
call expect 'TmwkString last argument', DetmwkString(length(TmwkString(2, 'ab', 'cd')), TmwkString(2, 'ab', 'cd')), 'cd'
call expect 'TmwkString empty', length(TmwkString(0, '')), 20
call expect40 "TmwkString(-3, 'abc')"
call expect40 "TmwkString(10, 'abc')"
call expect40 "DetmwkString(17, copies('x', 17))"
call expect40 "DetmwkString(length(t) % 2, left(t, length(t) % 2))"
call expect40 "DetmwkString(30, copies('x', 30))"
call expect40 "DetmwkString(length(bad), bad)"

/* across the packages */
call expect 'kovalt reads tamwick', kvtInflateString(t) == data, 1
call expect 'tamwick reads kovalt', DetmwkString(length(m), m) == data, 1

call kvtUnloadFuncs
call TmwkUnloadFuncs
if failures > 0 then say failures 'wrong results'
exit failures

expect: procedure expose failures
  parse arg what, got, want
  if got \== want then do
    say 'WRONG:' what 'gave' c2x(left(got, 20)) 'instead of' c2x(want)
    failures = failures + 1
  end
  return

/* The call in `expr` must be refused: error 40, incorrect call to routine. */
expect40: procedure expose failures
  parse arg expr
  signal on syntax name refused
  interpret 'x =' expr
  say 'WRONG: not refused:' expr
  failures = failures + 1
  return
refused:
  if rc \= 40 then do
    say 'WRONG: error' rc 'instead of 40 for' expr
    failures = failures + 1
  end
  return

contents: procedure
  parse arg name
  s = charin(name, 1, chars(name))
  call stream name, 'c', 'close'
  return s

unexpected:
  say 'WRONG: error' rc 'in line' sigl':' errortext(rc)
  exit 99
