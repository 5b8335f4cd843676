/* stream_call.rexx FUNCTION SOURCE TARGET STATUS: one file function of either
   package, its result written to the file STATUS, so that the call's source
   and target may be any of the program's own streams. */
parse arg function source target status
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS'
call TmwkLoadFuncs
interpret 'result =' function'(source, target)'
call charout status, 'status' result
call stream status, 'c', 'close'
exit 0
