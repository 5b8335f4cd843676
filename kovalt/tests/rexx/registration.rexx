/* kvtLoadFuncs registers the six functions, kvtUnloadFuncs drops them all,
   and rejected calls raise error 40. Exit code 0 means every check held. */
options noext_commands_as_funcs
failures = 0
names = 'kvtLoadFuncs kvtUnloadFuncs kvtDeflateFile kvtInflateFile',
        'kvtDeflateString kvtInflateString'
workers = subword(names, 3)
/* ooRexx takes all six functions from the library's package entry as soon
   as RxFuncAdd has loaded it, and keeps them for the rest of the run,
   whatever is dropped later; regina knows only what is registered. */
parse version version
forgets = pos('ooRexx', version) = 0

call check RxFuncAdd('kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs') = 0, 'RxFuncAdd finds KOVALT'
do i = 1 to words(workers)
  known = RxFuncQuery(word(workers, i)) = 0
  if forgets then call check \known, word(workers, i) 'not yet registered'
  else call check known, word(workers, i) 'known from the package entry'
end
call check kvtLoadFuncs() == '', 'kvtLoadFuncs returns the empty string'
do i = 1 to words(names)
  call check RxFuncQuery(word(names, i)) = 0, word(names, i) 'registered'
end

call check kvtUnloadFuncs() == '', 'kvtUnloadFuncs returns the empty string'
if forgets then do
  do i = 1 to words(workers)
    call check RxFuncQuery(word(workers, i)) = 1, word(workers, i) 'dropped before use'
    call check try(word(workers, i)"('a', 'b')") = 43, word(workers, i) 'not found before use'
  end
  call check RxFuncQuery('kvtLoadFuncs') = 1, 'kvtLoadFuncs dropped before use'
  call check RxFuncQuery('kvtUnloadFuncs') = 1, 'kvtUnloadFuncs dropped before use'
end

call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call check kvtLoadFuncs() == '', 'kvtLoadFuncs after unloading'
call check kvtLoadFuncs() == '', 'a second kvtLoadFuncs changes nothing'
call check kvtInflateString(kvtDeflateString('abc')) == 'abc', 'string round trip'

/* Incorrect calls: error 40. */
call charout 'reg.txt', 'some data'
call stream 'reg.txt', 'c', 'close'
call check try("kvtLoadFuncs('x')") = 40, 'kvtLoadFuncs with an argument'
call check try("kvtUnloadFuncs('x')") = 40, 'kvtUnloadFuncs with an argument'
call check try("kvtDeflateFile('reg.txt')") = 40, 'kvtDeflateFile with one argument'
call check try("kvtDeflateFile('reg.txt', 'reg.gz', 6, 1)") = 40, 'kvtDeflateFile with four'
call check try("kvtDeflateFile('reg.txt', 'reg.gz', '')") = 40, 'kvtDeflateFile empty level'
call check try("kvtDeflateFile('reg.txt', 'reg.gz', ' 5')") = 40, 'kvtDeflateFile level " 5"'
call check try("kvtDeflateFile('reg.txt', 'reg.gz', 'x')") = 40, 'kvtDeflateFile level x'
call check stream('reg.gz', 'c', 'query exists') == '', 'no file created by rejected calls'
call check try("kvtInflateFile('reg.gz')") = 40, 'kvtInflateFile with one argument'
call check try("kvtInflateFile('a', 'b', 'c')") = 40, 'kvtInflateFile with three'
call check try("kvtDeflateString()") = 40, 'kvtDeflateString without arguments'
call check try("kvtDeflateString('a', 6, 1)") = 40, 'kvtDeflateString with three'
call check try("kvtDeflateString('a', 'x')") = 40, 'kvtDeflateString level x'
call check try("kvtDeflateString('a', '')") = 40, 'kvtDeflateString empty level'
call check try("kvtInflateString()") = 40, 'kvtInflateString without arguments'
call check try("kvtInflateString('a', 'b')") = 40, 'kvtInflateString with two'
call check kvtDeflateString('a', 12) == '2', 'kvtDeflateString level 12 gives "2"'
call check kvtInflateString('not gzip at all') == '2', 'kvtInflateString of non-gzip gives "2"'

call kvtUnloadFuncs
if forgets then do
  do i = 1 to words(names)
    call check RxFuncQuery(word(names, i)) = 1, word(names, i) 'dropped'
  end
  call check try("kvtDeflateString('abc')") = 43, 'worker not found after unloading'
  call check try("kvtLoadFuncs()") = 43, 'kvtLoadFuncs not found after unloading'
end
call check kvtUnloadFuncsAgain() == '', 'kvtUnloadFuncs when nothing is registered'

call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call check kvtInflateString(kvtDeflateString('again')) == 'again', 'callable after reloading'
call kvtUnloadFuncs

if failures > 0 then do
  say failures 'check(s) failed'
  exit 1
end
say 'all checks passed'
exit 0

/* kvtUnloadFuncs registered on its own, called while the other five are
   not registered: it drops itself and returns the empty string. */
kvtUnloadFuncsAgain: procedure expose forgets
  call RxFuncAdd 'kvtUnloadFuncs', 'KOVALT', 'kvtUnloadFuncs'
  result = kvtUnloadFuncs()
  if forgets & RxFuncQuery('kvtUnloadFuncs') \= 1 then return 'still registered'
  return result

check: procedure expose failures
  parse arg ok, what
  if ok \= 1 then do
    failures = failures + 1
    say 'FAILED:' what
  end
  return

/* Evaluates an expression; the syntax error number it raised, or 0. */
try: procedure
  parse arg expression
  signal on syntax name try_failed
  interpret 'value =' expression
  return 0
try_failed:
  return rc
