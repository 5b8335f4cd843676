/* large_files.rexx FUNCTION SOURCE TARGET: one call of a file function,
   kvtDeflateFile at level 1, the others as they are.  Says the result and
   exits 0 when it is the function's success: "0" for kovalt, "" for
   tamwick. */
options NOEXT_COMMANDS_AS_FUNCS
parse arg function source target
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
call RxFuncAdd 'TmwkLoadFuncs', 'TAMWICK', 'TmwkLoadFuncs'
call TmwkLoadFuncs

select
  when function == 'kvtDeflateFile' then answer = kvtDeflateFile(source, target, 1)
  when function == 'kvtInflateFile' then answer = kvtInflateFile(source, target)
  when function == 'TmwkFile' then answer = TmwkFile(source, target)
  when function == 'DetmwkFile' then answer = DetmwkFile(source, target)
end
say function'('source',' target') gives "'answer'"'
if left(function, 3) == 'kvt' then
  exit answer \== '0'
exit answer \== ''
