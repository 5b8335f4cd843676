/* per_call.rexx: CALLS calls of kvtInflateFile (the gzip file PACKED into
 * a new file) or of kvtInflateString (PACKED's bytes as the member):
 *
 *   regina per_call.rexx FUNCTION PACKED SIZE CALLS
 *
 * SIZE is the length of PACKED's data; a call that does not give it back
 * (status other than "0", a result of another length) fails the run with
 * exit code 1.  It times nothing itself: Regina for Windows reads the
 * clock in whole seconds.  bench/windows.sh times the whole program with
 * CALLS calls and with none, under Regina for Linux and for Windows. */
options NOEXT_COMMANDS_AS_FUNCS
call RxFuncAdd 'kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs'
call kvtLoadFuncs
parse arg function packed size calls .
if calls = '' then do
   say 'usage: regina per_call.rexx FUNCTION PACKED SIZE CALLS'
   exit 2
end
member = charin(packed, 1, chars(packed))
call stream packed, 'c', 'close'
target = packed'.out'
select
   when function == 'kvtInflateFile' then do calls
      if kvtInflateFile(packed, target) \== '0' then exit fail('kvtInflateFile gave a fault')
      if stream(target, 'c', 'query size') \= size then exit fail('kvtInflateFile wrote another size')
   end
   when function == 'kvtInflateString' then do calls
      if length(kvtInflateString(member)) \= size then exit fail('kvtInflateString gave another length')
   end
   otherwise exit fail('no function' function)
end
exit 0

fail: procedure
   parse arg why
   call lineout 'stderr', 'per_call:' why
   return 1
