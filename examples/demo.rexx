#!/usr/bin/env regina
/* demo.rexx: round trips of a file and a string through kovalt and tamwick.
 *
 *   regina examples/demo.rexx [FILE]
 *
 * Compresses FILE (examples/sample.txt when none is named) with the file
 * functions of each package and decompresses it again, does the same with
 * the file's bytes held in a string, hands the gzip data that each package
 * wrote to the other package's reader, and compares every round trip byte
 * for byte with the original.  It prints sizes, ratios and statuses.
 *
 * FILE is only read.  Everything the demo writes goes into a new temporary
 * folder, which it removes before it ends.  It runs on Linux and on Windows
 * alike; on Windows it needs no command but cmd's own mkdir and rmdir.
 *
 * Exit code: 0 when every check passed, 1 when a check failed, 2 when the
 * demo could not start (FILE unreadable, a package that does not load).
 */
options noext_commands_as_funcs
signal on syntax
signal on halt
parse arg file
file = strip(file)
parse source system . me
windows = abbrev(translate(system), 'WIN')
parse version version
oorexx = pos('ooRexx', version) > 0
here = left(me, max(lastpos('/', me), lastpos('\', me)))
if file = '' then file = here'sample.txt'

/* Strings live in memory whole: the string round trips use at most the
   first stringLimit bytes of the file. */
stringLimit = 8 * 1024 * 1024
tmp = ''
checks = 0
failed = 0

if stream(file, 'c', 'query exists') = '' then do
  if arg(1) = '' then call giveUp 'cannot find the file "'file'" that it uses when none is given;',
                                  'give a file: regina demo.rexx FILE'
  call giveUp 'cannot find the file "'file'"'
end
if isFolder(file) then call giveUp '"'file'" is a folder, not a file'
/* RxFuncAdd gives 0 once the library is found (or the name is already
   registered).  ooRexx registers the name even when the library is not
   there, and only the loader's call then fails (error 43): the syntax
   trap takes that as the same failure. */
loading = 'kovalt'
if \loadPackage('kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs') then call noPackage
call kvtLoadFuncs
loading = 'tamwick'
if \loadPackage('TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS') then call noPackage
call TmwkLoadFuncs
loading = ''

folder = tempFolder()
if folder == '' then call giveUp 'cannot make a temporary folder'
if windows then tmp = folder'\'
else tmp = folder'/'

size = stream(file, 'c', 'query size')
say 'Input:' file',' size 'bytes'
say 'Work folder:' folder '(removed at the end)'
say
say left('step', 44) right('in', 9) right('out', 9) right('ratio', 7) '  status  check'

/* Files, each package on its own, then each reading what the other wrote. */
st = kvtDeflateFile(file, tmp'kovalt.gz')
call show 'kvtDeflateFile (level 6)', size, tmp'kovalt.gz', st, st == '0', 'ratio'
st = kvtInflateFile(tmp'kovalt.gz', tmp'kovalt.out')
call show 'kvtInflateFile', tmp'kovalt.gz', tmp'kovalt.out', st, st == '0' & sameFile(file, tmp'kovalt.out')

st = TmwkFile(file, tmp'tamwick.gz')
call show 'TmwkFile', size, tmp'tamwick.gz', st, st == '', 'ratio'
st = DetmwkFile(tmp'tamwick.gz', tmp'tamwick.out')
call show 'DetmwkFile', tmp'tamwick.gz', tmp'tamwick.out', st, st == '' & sameFile(file, tmp'tamwick.out')

st = kvtInflateFile(tmp'tamwick.gz', tmp'cross1.out')
call show 'kvtInflateFile of the TmwkFile output', tmp'tamwick.gz', tmp'cross1.out', st, st == '0' & sameFile(file, tmp'cross1.out')
st = DetmwkFile(tmp'kovalt.gz', tmp'cross2.out')
call show 'DetmwkFile of the kvtDeflateFile output', tmp'kovalt.gz', tmp'cross2.out', st, st == '' & sameFile(file, tmp'cross2.out')

/* Strings: the same bytes, held in memory. */
data = readFile(file, stringLimit)
say
if length(data) < size then say 'Strings: the first' length(data) 'bytes of the file'
else say 'Strings: the whole file,' length(data) 'bytes'

kmember = kvtDeflateString(data)
/* A failure is the status "2", one character; a member has at least 20. */
call show 'kvtDeflateString (level 6)', length(data), length(kmember), stringStatus(kmember), length(kmember) >= 20, 'ratio'
back = kvtInflateString(kmember)
call show 'kvtInflateString', length(kmember), length(back), '-', back == data

tmember = TmwkString(length(data), data)
call show 'TmwkString', length(data), length(tmember), '-', length(tmember) >= 20, 'ratio'
back = DetmwkString(length(tmember), tmember)
call show 'DetmwkString', length(tmember), length(back), '-', back == data

back = kvtInflateString(tmember)
call show 'kvtInflateString of the TmwkString member', length(tmember), length(back), '-', back == data
back = DetmwkString(length(kmember), kmember)
call show 'DetmwkString of the kvtDeflateString member', length(kmember), length(back), '-', back == data

say
if failed = 0 then say 'All' checks 'checks passed: every round trip gave back the same bytes.'
else say failed 'of' checks 'checks FAILED.'
call cleanUp
exit (failed > 0)

/* show label, in, out, status, ok [, 'ratio']: prints one line of the table
   and counts the check.  in and out are byte counts or names of files.  The
   compressing steps show the ratio of the plain size to the gzip size. */
show: procedure expose checks failed tmp folder windows oorexx
  parse arg label, in, out, st, ok, withRatio
  if \datatype(in, 'W') then in = stream(in, 'c', 'query size')
  if \datatype(out, 'W') then out = stream(out, 'c', 'query size')
  if out = '' then out = '-'
  ratio = ''
  if withRatio \== '' & datatype(out, 'W') then if out > 0 then ratio = format(in / out, , 2)
  checks = checks + 1
  if ok then verdict = 'ok'
  else do
    verdict = 'FAILED'
    failed = failed + 1
  end
  if st == '' then st = '""'
  say left(label, 44) right(in, 9) right(out, 9) right(ratio, 7) ' ' left(st, 7) verdict
  return

/* stringStatus(result): the status that kvtDeflateString gave, if any. */
stringStatus: procedure expose tmp folder windows oorexx
  parse arg result
  if length(result) = 1 then return result
  return '-'

/* library(package): the library file that the interpreter looks for. */
library: procedure expose windows tmp folder oorexx
  parse arg package
  if windows then return package'.dll'
  return 'lib'package'.so'

loadPackage: procedure expose tmp folder windows oorexx
  parse arg name, module, entry
  if rxfuncadd(name, module, entry) = 0 then return 1
  return rxfuncquery(name) = 0

readFile: procedure expose tmp folder windows oorexx
  parse arg name, limit
  call stream name, 'c', 'open read'
  data = charin(name, 1, min(chars(name), limit))
  call stream name, 'c', 'close'
  return data

/* sameFile(a, b): 1 when the two files hold the same bytes. */
sameFile: procedure expose tmp folder windows oorexx
  parse arg a, b
  if stream(a, 'c', 'query size') <> stream(b, 'c', 'query size') then return 0
  call stream a, 'c', 'open read'
  call stream b, 'c', 'open read'
  same = 1
  do while same & chars(a) > 0
    same = charin(a, , 65536) == charin(b, , 65536)
  end
  call stream a, 'c', 'close'
  call stream b, 'c', 'close'
  return same

/* tempFolder(): a new empty folder for the demo's files, or '' when none
   can be made: by mktemp on Linux, by cmd's mkdir in TEMP on Windows. */
tempFolder: procedure expose windows tmp folder oorexx
  if \windows then do
    trace off
    address system 'mktemp -d' with output stem made.
    if rc = 0 & made.0 >= 1 then return made.1
    return ''
  end
  base = value('TEMP', , 'ENVIRONMENT')
  if base == '' then base = value('TMP', , 'ENVIRONMENT')
  if base == '' | pos('%', base) > 0 then base = '.'
  do 100
    name = base'\rexx-gzip-demo-'random(0, 99999)'-'random(0, 99999)
    if stream(name, 'c', 'query exists') == '' & \isFolder(name) then
      if shell('mkdir' quote(name) '>nul 2>&1') = 0 then return name
  end
  return ''

/* On Windows Regina tells a folder by its stream command FSTAT, ooRexx
   by SysIsFileDirectory; on Linux the test command serves both. */
isFolder: procedure expose windows oorexx tmp folder
  parse arg name
  if \windows then return shell('test -d' quote(name)) = 0
  if oorexx then return SysIsFileDirectory(name)
  return word(stream(name, 'c', 'fstat'), 8) == 'Directory'

/* A name as one word of the shell's command line: in single quotes for
   sh, in double quotes for cmd (a Windows file name holds none). */
quote: procedure expose windows tmp folder oorexx
  parse arg text
  if windows then return '"'text'"'
  return "'"changestr("'", text, "'\''")"'"

shell: procedure expose tmp folder windows oorexx
  parse arg command
  trace off
  address system command
  return rc

/* The files in tmp are closed first: Windows removes no open file.  A halt
   is taken in whatever routine runs then: every routine exposes tmp,
   folder and windows, so that cleanUp finds them from anywhere. */
cleanUp:
  if tmp == '' then return
  call closeAll
  if windows then call shell 'rmdir /s /q' quote(folder) '>nul 2>&1'
  else call shell 'rm -rf --' quote(folder)
  tmp = ''
  return

closeAll:
  names = 'kovalt.gz kovalt.out tamwick.gz tamwick.out cross1.out cross2.out'
  do i = 1 to words(names)
    call stream tmp || word(names, i), 'c', 'close'
  end
  return

giveUp:
  parse arg why
  call lineout 'stderr', 'demo:' why
  call cleanUp
  exit 2

noPackage:
  if \windows then call giveUp 'cannot load' loading '('library(loading)')'
  /* A 32-bit Regina names its system WIN32, a 64-bit one WIN64. */
  zip = 'x86_64'
  if translate(system) == 'WIN32' then zip = 'i686'
  call giveUp 'cannot load' loading':' library(loading) 'is not beside regina.exe, in the current',
              'folder or on PATH, or is not from the' zip 'zip, which this',
              word('64 32', 1 + (zip == 'i686'))'-bit interpreter needs'

syntax:
  if symbol('loading') == 'VAR' then if loading \== '' then call noPackage
  call lineout 'stderr', 'demo: error' rc 'in line' sigl':' errortext(rc)
  call lineout 'stderr', '  ' strip(sourceline(sigl))
  call cleanUp
  exit 1

halt:
  call lineout 'stderr', 'demo: interrupted'
  call cleanUp
  exit 130
