#!/usr/bin/env regina
/* kvtgzip.rexx: compress and decompress files like gzip and gunzip, on kovalt.
 *
 *   regina kvtgzip.rexx [-c] [-d] [-f] [-k] [-t] [-v] [-1 ... -9] [FILE...]
 *
 * Without -d every FILE is compressed into FILE.gz; with -d every FILE.gz is
 * decompressed into FILE; with -t every FILE is tested; with -c the data go
 * to standard output instead.  With no FILE, or for a FILE of "-", standard
 * input is read and the data go to standard output.  The source is always
 * kept (-k is accepted, as gzip's --keep).  A target that already exists is
 * left alone unless -f is given, which removes it first, as gzip does.
 *
 * Like gzip, the target gets the source's mode, its access and modification
 * times and, where the system allows (as root), its owner and group.  It is
 * created readable by its owner alone and given the source's mode only once
 * it is complete, so the .gz of a private file is never readable by others.
 * A target left unfinished (a failed call, Ctrl-C) is removed.
 *
 * It runs on Linux and on Windows alike; on Windows it needs no command but
 * cmd's own del, and standard input and output cannot be named there (and
 * Regina reads and writes them in text mode), so every FILE is named and -c
 * is refused.  Windows keeps no Unix mode: a new file takes its folder's
 * permissions; its times are kept under ooRexx (SysSetFileDateTime), not
 * under Regina, which has no way to set them.
 *
 * Exit code, as gzip's: 0 when every file was done, 1 after an error (a
 * file missing, damaged or not written, a wrong command line, kovalt not
 * loaded), 2 after a warning alone (a folder or a name skipped, a target
 * left because it exists), 130 after Ctrl-C.
 */
options noext_commands_as_funcs
signal on syntax
signal on halt
parse arg args
parse source system .
windows = abbrev(translate(system), 'WIN')
parse version version
oorexx = pos('ooRexx', version) > 0
current = ''              /* the target being written, removed on a halt */

decompress = 0
test = 0
toStdout = 0
force = 0
verbose = 0
level = 6
files = ''
options = 1
do i = 1 to words(args)
  w = word(args, i)
  select
    when \options | left(w, 1) \== '-' | w == '-' then files = files w
    when w == '--' then options = 0
    when w == '--help' | w == '-h' then call usage 0
    when w == '--stdout' | w == '--to-stdout' then toStdout = 1
    when w == '--decompress' | w == '--uncompress' then decompress = 1
    when w == '--force' then force = 1
    when w == '--keep' then nop
    when w == '--test' then test = 1
    when w == '--verbose' then verbose = 1
    when w == '--fast' then level = 1
    when w == '--best' then level = 9
    when left(w, 2) == '--' then call usage 1, 'unknown option "'w'"'
    otherwise
      do j = 2 to length(w)
        c = substr(w, j, 1)
        select
          when c == 'c' then toStdout = 1
          when c == 'd' then decompress = 1
          when c == 'f' then force = 1
          when c == 'k' then nop
          when c == 't' then test = 1
          when c == 'v' then verbose = 1
          when verify(c, '123456789') = 0 then level = c
          otherwise call usage 1, 'unknown option "-'c'"'
        end
      end
  end
end
if files = '' then files = '-'
if windows & (toStdout | wordpos('-', files) > 0) then
  call usage 1, 'on Windows standard input and output cannot be named, and Regina reads and',
                'writes them in text mode, which would change the data: name every FILE, without -c'

/* RxFuncAdd gives 0 once the library is found (or the name is already
   registered).  ooRexx registers the name even when the library is not
   there, and only the loader's call then fails (error 43): the syntax
   trap takes that as the same failure. */
loading = 1
if RxFuncAdd('kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs') <> 0 then
  if RxFuncQuery('kvtLoadFuncs') <> 0 then signal noPackage
call kvtLoadFuncs
loading = 0

/* Each file gives 0 (done), 1 (an error) or 2 (a warning); an error wins. */
worst = 0
do i = 1 to words(files)
  select
    when test then outcome = testOne(word(files, i))
    when decompress then outcome = gunzipOne(word(files, i))
    otherwise outcome = gzipOne(word(files, i), level)
  end
  if outcome = 1 then worst = 1
  else if worst = 0 then worst = outcome
end
exit worst

gzipOne: procedure expose force verbose toStdout current windows oorexx
  parse arg source, level
  if source == '-' then do
    if terminal() & \force then return error('compressed data not written to a terminal; use -f to force')
    return streamed(kvtDeflateFile('/dev/stdin', '/dev/stdout', level), 'standard input')
  end
  if isFolder(source) then return warning(source': is a folder -- ignored')
  if \exists(source) then return error(source': no such file')
  if toStdout then do
    if terminal() & \force then return error('compressed data not written to a terminal; use -f to force')
    return streamed(kvtDeflateFile(source, '/dev/stdout', level), source)
  end
  if right(source, 3) == '.gz' & \force then do
    call complain source': already has the .gz suffix -- unchanged'
    return 0
  end
  target = source'.gz'
  problem = makeTarget(target)
  if problem > 0 then return problem
  st = kvtDeflateFile(source, target, level)
  select
    when st == '0' then nop
    when st == '1' then why = source': cannot be read (a read error, or it is not a plain file)'
    when st == '2' then why = target': cannot be written (the disk is full, or it is' source 'itself)'
    when st == '4' then why = target': the compressed data could not be finished (the disk may be full)'
    otherwise why = source': kvtDeflateFile gave the unknown status "'st'"'
  end
  if st \== '0' then return unfinished(why)
  call keepAttributes source, target
  if verbose then call report source, target, stream(source, 'c', 'query size'), stream(target, 'c', 'query size')
  return 0

gunzipOne: procedure expose force verbose toStdout current windows oorexx
  parse arg source
  if source == '-' then return streamed(kvtInflateFile('/dev/stdin', '/dev/stdout'), 'standard input')
  if isFolder(source) then return warning(source': is a folder -- ignored')
  /* As gunzip does, a name without the suffix stands for the name with it. */
  if right(source, 3) \== '.gz' then do
    if exists(source'.gz') then source = source'.gz'
    else if exists(source) then return warning(source': unknown suffix -- ignored')
  end
  if \exists(source) then return error(source': no such file')
  wrong = header(source)
  if wrong \== '' then return error(source':' wrong)
  if toStdout then return streamed(kvtInflateFile(source, '/dev/stdout'), source)
  if length(source) = 3 then return warning(source': unknown suffix -- ignored')
  target = left(source, length(source) - 3)
  problem = makeTarget(target)
  if problem > 0 then return problem
  st = kvtInflateFile(source, target)
  select
    when st == '0' then nop
    when st == '1' then why = source': cannot be decompressed: it is damaged, cut short, or has data after its end'
    when st == '2' then why = target': cannot be written (the disk is full, or it is' source 'itself)'
    otherwise why = source': kvtInflateFile gave the unknown status "'st'"'
  end
  if st \== '0' then return unfinished(why)
  call keepAttributes source, target
  if verbose then call report source, target, stream(target, 'c', 'query size'), stream(source, 'c', 'query size')
  return 0

/* testOne(source): decompresses source into the null device. */
testOne: procedure expose verbose windows oorexx current
  parse arg source
  null = '/dev/null'
  if windows then null = 'NUL'
  shown = source
  if source == '-' then do
    source = '/dev/stdin'
    shown = 'standard input'
  end
  else do
    if isFolder(source) then return warning(source': is a folder -- ignored')
    if \exists(source) then return error(source': no such file')
    wrong = header(source)
    if wrong \== '' then return error(source':' wrong)
  end
  if kvtInflateFile(source, null) \== '0' then
    return error(shown': damaged, cut short, or has data after its end')
  if verbose then call complain shown':' 'OK'
  return 0

/* makeTarget(target): 0 when target is now a new empty file that only its
   owner can read, and the one a halt removes; else says why and gives the
   outcome: 2 (a warning) when the target exists, 1 (an error) when it
   cannot be made. */
makeTarget: procedure expose force current windows oorexx
  parse arg target
  if isFolder(target) then return error(target': a folder of that name is in the way')
  if exists(target) then do
    if \force then return warning(target': already exists; not overwritten (-f replaces it)')
    if \remove(target) then return error(target': cannot be removed to be replaced')
  end
  current = target
  if windows then made = stream(target, 'c', 'open write replace') = 'READY:'
  else made = shell('umask 077 && : >' quote(target)) = 0
  call stream target, 'c', 'close'
  if made then return 0
  current = ''
  return error(target': cannot be created')

/* unfinished(why): removes the target that a failed call left, says why,
   and gives the outcome of an error. */
unfinished: procedure expose current windows oorexx
  parse arg why
  if remove(current) then fate = current 'was removed'
  else fate = current 'is left: cmd would read the % in its name as a variable'
  current = ''
  return error(why';' fate)

/* streamed(status, shown): the outcome of a call that wrote to standard
   output. */
streamed: procedure expose current windows oorexx
  parse arg st, shown
  select
    when st == '0' then return 0
    when st == '1' then return error(shown': cannot be read, or is damaged or cut short')
    when st == '2' then return error('standard output cannot be written')
    otherwise return error(shown': the compressed data could not be finished')
  end

/* keepAttributes source, target: what gzip keeps of the source: the owner
   and group where allowed (before the mode, which a change of owner may
   clear), the mode, and the access and modification times. */
keepAttributes: procedure expose current windows oorexx
  parse arg source, target
  if \windows then do
    from = quote(source)
    to = '--' quote(target)
    call shell 'chown --reference='from to '2>/dev/null;',
               'chmod --reference='from to '&& touch -r' from to
  end
  else if oorexx then do
    parse value SysGetFileDateTime(source) with date time
    call SysSetFileDateTime target, date, time
  end
  current = ''
  return

/* report source, target, plain size, compressed size, on standard error
   as gzip -v does. */
report: procedure expose current windows oorexx
  parse arg source, target, plain, packed
  saved = ''
  if plain > 0 then saved = format(100 * (plain - packed) / plain, , 1)'% saved, '
  call complain source':' saved'written to' target '('plain '->' packed 'bytes)'
  return

/* header(name): '' when the file begins with a gzip header that gunzip
   takes (magic bytes, method 8, no reserved flag), else what is wrong.  As
   gunzip does, a target is made only for a source that passes. */
header: procedure expose current windows oorexx
  parse arg name
  head = charin(name, 1, 10)
  call stream name, 'c', 'close'
  select
    when left(head, 2) \== '1F8B'x then return 'not in gzip format'
    when length(head) < 10 then return 'cut short in its header'
    when substr(head, 3, 1) \== '08'x then return 'compressed with a method other than deflate'
    when bitand(substr(head, 4, 1), 'E0'x) \== '00'x then return 'a header flag that gzip does not know'
    otherwise return ''
  end

exists: procedure expose current windows oorexx
  parse arg name
  return stream(name, 'c', 'query exists') <> ''

/* terminal(): 1 when standard output is a terminal (Linux). */
terminal: procedure expose windows current oorexx
  if windows then return 0
  return shell('test -t 1') = 0

/* On Windows Regina tells a folder by its stream command FSTAT, ooRexx
   by SysIsFileDirectory; on Linux the test command serves both. */
isFolder: procedure expose windows oorexx current
  parse arg name
  if \windows then return shell('test -d' quote(name)) = 0
  if oorexx then return SysIsFileDirectory(name)
  return word(stream(name, 'c', 'fstat'), 8) == 'Directory'

/* remove(name): removes the file; 0 when it cannot be named to cmd,
   which expands %...% even between quotes, so that del could hit another
   file. */
remove: procedure expose windows current oorexx
  parse arg name
  call stream name, 'c', 'close'
  if \windows then return shell('rm -f --' quote(name)) = 0
  if pos('%', name) > 0 then return 0
  return shell('del /f /q' quote(name) '>nul 2>&1') = 0

/* A name as one word of the shell's command line: in single quotes for
   sh, in double quotes for cmd (a Windows file name holds none). */
quote: procedure expose windows current oorexx
  parse arg text
  if windows then return '"'text'"'
  return "'"changestr("'", text, "'\''")"'"

shell: procedure expose current windows oorexx
  parse arg command
  trace off
  address system command
  return rc

complain: procedure expose current windows oorexx
  parse arg message
  call lineout 'stderr', 'kvtgzip:' message
  return 0

error: procedure expose current windows oorexx
  call complain arg(1)
  return 1

warning: procedure expose current windows oorexx
  call complain arg(1)
  return 2

usage:
  parse arg code, why
  if why <> '' then call complain why
  if code <> 0 then do
    call lineout 'stderr', 'usage: kvtgzip.rexx [-c] [-d] [-f] [-k] [-t] [-v] [-1 ... -9] [FILE...]   (--help for more)'
    exit code
  end
  say 'usage: regina kvtgzip.rexx [-c] [-d] [-f] [-k] [-t] [-v] [-1 ... -9] [FILE...]'
  say
  say 'Compresses each FILE into FILE.gz, or with -d decompresses each FILE.gz'
  say 'into FILE, with the kovalt package.  With no FILE, or for a FILE of "-",'
  say 'it reads standard input and writes standard output.  The source file is'
  say 'always kept; the target gets its mode, times and, where allowed, owner.'
  say
  say '  -c, --stdout      write to standard output; keep every file as it is'
  say '  -d, --decompress  decompress instead of compress'
  say '  -f, --force       replace a target file that already exists'
  say '  -k, --keep        keep the source (always done)'
  say '  -t, --test        test each FILE: decompress it and write nothing'
  say '  -v, --verbose     tell, on standard error, the sizes of each file done'
  say '  -1..-9            compression level: 1 is fastest, 9 compresses most; default 6'
  say '  --                every later word is a file name, even one starting with -'
  say '  --help            this text'
  say
  say 'File names cannot contain blanks (the command line reaches a REXX'
  say 'program as one string).  A FILE that is not gzip data is refused by -d'
  say 'and -t; from standard input it is copied, as zcat -f does.  Several gzip'
  say 'members in one file are all read; data after the last member are an'
  say 'error, where gzip warns.  On Windows every FILE is named and -c is refused.'
  say
  say 'Exit code: 0 when every file was done, 1 after an error, 2 after a'
  say 'warning alone (a folder or name skipped, a target that exists), 130'
  say 'after Ctrl-C.'
  exit 0

noPackage:
  if windows then
    call complain 'cannot load kovalt: kovalt.dll is not beside the interpreter''s program,',
                  'in the current folder or on PATH, or is of the other architecture'
  else call complain 'cannot load kovalt: libkovalt.so is not installed and not on LD_LIBRARY_PATH'
  exit 1

syntax:
  if loading == 1 then signal noPackage
  call lineout 'stderr', 'kvtgzip: error' rc 'in line' sigl':' errortext(rc)
  if current \== '' then call remove current
  exit 1

/* A halt is taken in whatever routine runs then: every routine that can be
   running exposes current and windows, so that the unfinished target is
   found from anywhere. */
halt:
  if current \== '' then call remove current
  call lineout 'stderr', 'kvtgzip: interrupted'
  exit 130
