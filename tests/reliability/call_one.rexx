/* call_one.rexx FUNCTION SOURCE TARGET: one file function of either package,
   its result written to standard error as "status <result>", so that the
   target may be standard output. */
options noext_commands_as_funcs
parse arg function source target
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call TmwkLoadFuncs
interpret 'result =' function'(source, target)'
call lineout 'stderr', 'status' result
exit 0
