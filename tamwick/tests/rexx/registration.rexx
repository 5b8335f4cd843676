/* tamwick: register the loader, load, call the four workers, unload, find
   the workers gone (error 43), load again. */
/* An unknown function is error 43, not a shell command of that name. */
options NOEXT_COMMANDS_AS_FUNCS
workers = 'TmwkFile DetmwkFile TmwkString DetmwkString'
/* ooRexx takes all six functions from the library's package entry as soon
   as RxFuncAdd has loaded it, and keeps them for the rest of the run,
   whatever is dropped later; regina knows only what is registered. */
parse version version
forgets = pos('ooRexx', version) = 0

call check RxFuncAdd('TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS') == 0, 'register loader'
do w = 1 to words(workers)
  known = RxFuncQuery(word(workers, w)) == 0
  if forgets then call check \known, word(workers, w) 'not yet registered'
  else call check known, word(workers, w) 'known from the package entry'
end
call check TmwkLoadFuncs() == '', 'loader result is empty'
do w = 1 to words(workers)
  call check RxFuncQuery(word(workers, w)) == 0, word(workers, w) 'registered'
end
if forgets then do
  call check RxFuncQuery('TmwkUnloadFuncs') == 1, 'loader does not register the unloader'
  call check error_of("TmwkUnloadFuncs()") == 43, 'unloader needs registering'
end
else call check RxFuncQuery('TmwkUnloadFuncs') == 0, 'unloader known from the package entry'

call check RxFuncAdd('TmwkUnloadFuncs', 'TAMWICK', 'TMWKUNLOADFUNCS') == 0, 'register unloader'
call check TmwkUnloadFuncs() == '', 'unloader result is empty'
if forgets then call workers_gone 'before use'
call check RxFuncQuery('TmwkLoadFuncs') == 0, 'loader stays registered'

call check TmwkLoadFuncs() == '', 'load after unloading'
call check TmwkLoadFuncs() == '', 'second load is harmless'
call workers_work
call check error_of("TmwkLoadFuncs('x')") == 40, 'loader with an argument'
call check error_of("TmwkUnloadFuncs('x')") == 40, 'unloader with an argument'
call check error_of("TmwkString(3)") == 40, 'worker with one argument'
call check error_of("DetmwkFile()") == 40, 'worker with no argument'

call check TmwkUnloadFuncs() == '', 'unload after use'
if forgets then call workers_gone 'after use'
call check TmwkUnloadFuncs() == '', 'unloading again is harmless'
call check RxFuncQuery('TmwkLoadFuncs') == 0, 'loader still registered'

call check TmwkLoadFuncs() == '', 'reload'
call workers_work
say 'registration: all passed'
exit 0

workers_gone:
  do w = 1 to words(workers)
    call check RxFuncQuery(word(workers, w)) == 1, word(workers, w) 'dropped' arg(1)
  end
  call check error_of("TmwkString(1, 'a')") == 43, 'TmwkString gone' arg(1)
  call check error_of("DetmwkString(1, 'a')") == 43, 'DetmwkString gone' arg(1)
  call check error_of("TmwkFile('a', 'b')") == 43, 'TmwkFile gone' arg(1)
  call check error_of("DetmwkFile('a', 'b')") == 43, 'DetmwkFile gone' arg(1)
  return

workers_work:
  m = TmwkString(3, 'abcdef')
  call check left(m, 10) == '1F8B08000000000000FF'x, 'member header'
  call check right(m, 4) == '03000000'x, 'member ISIZE'
  call check DetmwkString(length(m), m) == 'abc', 'string round trip'
  call stream 'reg.txt', 'C', 'OPEN WRITE REPLACE'
  call charout 'reg.txt', 'registered'
  call stream 'reg.txt', 'C', 'CLOSE'
  call check TmwkFile('reg.txt', 'reg.gz') == '', 'TmwkFile status'
  call check DetmwkFile('reg.gz', 'reg.out') == '', 'DetmwkFile status'
  call check charin('reg.out', 1, chars('reg.out')) == 'registered', 'file round trip'
  call stream 'reg.out', 'C', 'CLOSE'
  return

/* The error number that evaluating the expression raises, or 0. */
error_of: procedure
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
