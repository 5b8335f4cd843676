#!/usr/bin/env -S regina -a
/* kvtgzip.rexx: compress and decompress files like gzip and gunzip, on kovalt.
 *
 *   regina -a kvtgzip.rexx [-c] [-d] [-f] [-k] [-t] [-v] [-1 ... -9] [FILE...]
 *
 * Without -d every FILE is compressed into FILE.gz; with -d every FILE.gz is
 * decompressed into FILE; with -t every FILE is tested; with -c the data go
 * to standard output instead.  With no FILE, or for a FILE of "-", standard
 * input is read and the data go to standard output.  The source is always
 * kept (-k is accepted, as gzip's --keep).  A target that already exists is
 * left alone unless -f is given, which removes it first, as gzip does.  As
 * gzip does, without -f or -c a symbolic link is refused and a file with
 * other hard links is skipped.
 *
 * Each name is one argument, blanks and all, when Regina runs the program
 * with -a (as its #! line does), and under ooRexx (.local~syscargs); a
 * plain "regina kvtgzip.rexx" passes one string, which is cut at blanks.
 *
 * Like gzip, the target gets the source's mode, its access and modification
 * times and, where the system allows (as root), its owner and group.  When
 * the umask would give the group or others more of a new file than they
 * have of the source, the target is first made for its owner alone, so
 * that the .gz of a private file is never readable by others.  A target left
 * unfinished (a failed call, Ctrl-C) is removed, unless only junk follows
 * complete members: then, as gzip does, the data are kept with a warning
 * (judged, for -c and -t, on a second decompression into a temporary
 * file).  A file's kind, links and mode come from Regina's stream command
 * FSTAT, so that no command runs for a file but the one that copies its
 * owner, mode and times (and, for a private file, the one that makes its
 * target); ooRexx has no FSTAT, and asks stat(1).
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
 * loaded), 2 after a warning alone (a folder, a link or a name skipped, a
 * target left because it exists, data after the end ignored), 130 after
 * Ctrl-C.
 */
options noext_commands_as_funcs
signal on syntax
signal on halt
parse source system called me
windows = abbrev(translate(system), 'WIN')
parse version version
oorexx = pos('ooRexx', version) > 0
current = ''              /* the target being written, removed on a halt */
umask = ''                /* the process's umask, read once when needed */
terminal = ''             /* 1 when standard output is a terminal, once known */

/* The arguments as the shell passed them: one each under regina -a (the
   program is then called as a subroutine) and in ooRexx's .syscargs;
   else the one string of the command line, cut at blanks. */
taken = 0
if oorexx then
  interpret 'if .local~syscargs \== .nil then do;',
            'argv.0 = .local~syscargs~items; taken = 1;',
            'do k = 1 to argv.0; argv.k = .local~syscargs[k]; end; end'
if \taken & called == 'SUBROUTINE' then do
  argv.0 = arg()
  do k = 1 to arg()
    argv.k = arg(k)
  end
end
else if \taken then do
  parse arg line
  argv.0 = words(line)
  do k = 1 to argv.0
    argv.k = word(line, k)
  end
end

decompress = 0
test = 0
toStdout = 0
force = 0
verbose = 0
level = 6
files.0 = 0
options = 1
do i = 1 to argv.0
  w = argv.i
  select
    when \options | left(w, 1) \== '-' | w == '-' then do
      n = files.0 + 1
      files.n = w
      files.0 = n
    end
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
if files.0 = 0 then do
  files.0 = 1
  files.1 = '-'
end
stdinNamed = 0
do i = 1 to files.0
  if files.i == '-' then stdinNamed = 1
end
if windows & (toStdout | stdinNamed) then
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
do i = 1 to files.0
  select
    when test then outcome = testOne(files.i)
    when decompress then outcome = gunzipOne(files.i)
    otherwise outcome = gzipOne(files.i, level)
  end
  if outcome = 1 then worst = 1
  else if worst = 0 then worst = outcome
end
exit worst

gzipOne: procedure expose force verbose toStdout current windows oorexx umask terminal
  parse arg source, level
  if source == '-' then do
    if toTerminal() & \force then return error('compressed data not written to a terminal; use -f to force')
    return streamed(kvtDeflateFile('/dev/stdin', '/dev/stdout', level), 'standard input', 'read')
  end
  info = fileInfo(source)
  problem = refused(source, info, force | toStdout)
  if problem > 0 then return problem
  why = reason(source)
  if why \== '' then return error(source': cannot be read'why)
  if toStdout then do
    if toTerminal() & \force then return error('compressed data not written to a terminal; use -f to force')
    return streamed(kvtDeflateFile(source, '/dev/stdout', level), source, 'read')
  end
  if suffix(source) \== '' & \force then do
    call complain source': already has the' suffix(source) 'suffix -- unchanged'
    return 0
  end
  target = source'.gz'
  problem = makeTarget(target, source, info)
  if problem > 0 then return problem
  st = kvtDeflateFile(source, target, level)
  select
    when st == '0' then nop
    when st == '1' then return unfinished(target, source': cannot be read'reason(source))
    when st == '2' then return unfinished(target, target': cannot be created or written (no permission in its folder, or the disk is full)')
    when st == '4' then return unfinished(target, target': cannot be written to its end (the disk is full?)')
    otherwise return unfinished(target, source': kvtDeflateFile gave the unknown status "'st'"')
  end
  call keepAttributes source, target
  if verbose then call report source, target, size(source), size(target)
  return 0

gunzipOne: procedure expose force verbose toStdout current windows oorexx umask terminal
  parse arg source
  if source == '-' then
    return streamed(kvtInflateFile('/dev/stdin', '/dev/stdout'), 'standard input', 'decompressed')
  /* As gunzip does, a name without a known suffix stands for the name
     with .gz. */
  info = fileInfo(source)
  if suffix(source) == '' then do
    withGz = fileInfo(source'.gz')
    if withGz \== '' then do
      source = source'.gz'
      info = withGz
    end
    else if info \== '' & word(info, 8) \== 'Directory' then
      return warning(source': unknown suffix -- ignored')
  end
  problem = refused(source, info, force | toStdout)
  if problem > 0 then return problem
  why = reason(source)
  if why \== '' then return error(source': cannot be read'why)
  wrong = header(source)
  if wrong \== '' then return error(source':' wrong)
  if toStdout then do
    st = kvtInflateFile(source, '/dev/stdout')
    if st == '1' then
      if junkAfterAll(source) then return warning(source': decompression OK, trailing garbage ignored')
    return streamed(st, source, 'decompressed')
  end
  target = unsuffixed(source)
  if target == '' then return warning(source': unknown suffix -- ignored')
  problem = makeTarget(target, source, info)
  if problem > 0 then return problem
  st = kvtInflateFile(source, target)
  /* REXX evaluates both sides of &: the junk is looked for after a "1"
     alone. */
  junk = 0
  if st == '1' then junk = endsInJunk(source, target)
  select
    when st == '0' then outcome = 0
    when junk then outcome = warning(source': decompression OK, trailing garbage ignored')
    when st == '1' then return unfinished(target, source': cannot be decompressed: it is damaged or cut short'reason(source))
    when st == '2' then return unfinished(target, target': cannot be created or written (no permission in its folder, or the disk is full)')
    otherwise return unfinished(target, source': kvtInflateFile gave the unknown status "'st'"')
  end
  call keepAttributes source, target
  if verbose then call report source, target, size(source), size(target)
  return outcome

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
    problem = refused(source, fileInfo(source), 1)
    if problem > 0 then return problem
    why = reason(source)
    if why \== '' then return error(source': cannot be read'why)
    wrong = header(source)
    if wrong \== '' then return error(source':' wrong)
  end
  st = kvtInflateFile(source, null)
  if st == '1' & shown \== 'standard input' then
    if junkAfterAll(source) then return warning(source': decompression OK, trailing garbage ignored')
  if st \== '0' then return error(shown': damaged, cut short, or has data after its end')
  if verbose then call complain shown':' 'OK'
  return 0

/* refused(name, info, lenient): 0 when name may be read, else says why
   and gives the outcome.  As gzip does: a folder is skipped (a warning);
   unless lenient (-f, -c, -t) a symbolic link is refused (an error), and a
   file with other hard links or of another kind is skipped. */
refused: procedure expose current windows oorexx
  parse arg name, info, lenient
  if info == '' then return error(name': no such file')
  parse var info . . . links . . . kind
  if kind == 'SymbolicLink' then do
    if \lenient then return error(name': is a symbolic link; not followed (-f follows it)')
    resolved = stream(name, 'c', 'query exists')
    if resolved == '' then return error(name': is a symbolic link to a file that does not exist')
    parse value fileInfo(resolved) with . . . links . . . kind
  end
  if kind == 'Directory' then return warning(name': is a folder -- ignored')
  if lenient then return 0
  if kind \== 'RegularFile' then return warning(name': is not a regular file -- ignored (-f reads it)')
  if links > 1 then do
    others = links - 1 'other link'
    if links > 2 then others = others's'
    return warning(name': has' others '-- file ignored (-f takes it)')
  end
  return 0

/* makeTarget(target, source, info): 0 when target can be written (it does
   not exist, or -f has removed it) and is the one a halt removes, else says
   why and gives the outcome: 2 (a warning) when it exists, 1 (an error)
   when it cannot be removed or made.  The library creates a new target
   with the umask's mode; where that would let others read what they cannot
   read in the source, an empty one readable by its owner alone is made
   first. */
makeTarget: procedure expose force current windows oorexx umask
  parse arg target, source, info
  there = fileInfo(target)
  if word(there, 8) == 'Directory' then return error(target': a folder of that name is in the way')
  if there \== '' then do
    if \force then return warning(target': already exists; not overwritten (-f replaces it)')
    if \remove(target) then return error(target': cannot be removed to be replaced')
  end
  current = target
  if windows then return 0
  if word(info, 8) == 'SymbolicLink' then info = fileInfo(stream(source, 'c', 'query exists'))
  if \private(word(info, 3)) then return 0
  if shell('(umask 077 && : >' quote(target)') 2>/dev/null') = 0 then return 0
  current = ''
  return error(target': cannot be created (no permission in its folder?)')

/* private(mode): 1 when a file made with the umask would give the group
   or others a permission that mode (octal, as FSTAT gives it) denies. */
private: procedure expose umask
  parse arg mode
  if umask == '' then umask = readUmask()
  mode = right(mode, 3, 0)
  do digit = 2 to 3
    made = bitand('06'x, bitxor(d2c(substr(umask, digit, 1)), 'FF'x))
    if bitand(made, bitxor(d2c(substr(mode, digit, 1)), 'FF'x)) \== '00'x then return 1
  end
  return 0

/* readUmask(): the umask, three octal digits, from /proc/self/status;
   000 (the loosest) when it cannot be read, so that a target is then made
   private whenever its source is. */
readUmask: procedure
  status = '/proc/self/status'
  found = '000'
  do 200 while stream(status, 's') \== 'NOTREADY'
    parse value linein(status) with key value .
    if key == 'Umask:' then do
      found = right(value, 3)
      leave
    end
  end
  call stream status, 'c', 'close'
  if verify(found, '01234567') > 0 then return '000'
  return found

/* unfinished(target, why): removes what a failed call left of target
   (the call, or makeTarget, made it), says why, and gives the outcome of
   an error. */
unfinished: procedure expose current windows oorexx
  parse arg target, why
  current = ''
  if fileInfo(target) == '' then return error(why)
  had = size(target) > 0
  if \remove(target) then return error(why';' target 'is left: cmd would read the % in its name as a variable')
  if had then return error(why'; the unfinished' target 'was removed')
  return error(why)

/* endsInJunk(source, target): 1 when kvtInflateFile's "1" came from bytes
   after the last complete member, all of whose data are in target.  A fault
   inside a member keeps only the whole blocks of 32768 bytes decoded before
   it, so a target of another length holds everything.  At a multiple of
   32768, the source must end its data, before the junk and within its last
   64 KiB, with the trailer (CRC-32 and length) of target's last bytes, and
   no gzip header may follow; a few such places are tried, the nearest to
   the end first, and a last member of more than 64 MiB is not. */
endsInJunk: procedure expose current windows oorexx
  parse arg source, target
  numeric digits 12                     /* lengths of 32 bits */
  if fileInfo(target) == '' then return 0
  plain = size(target)
  if plain // 32768 \= 0 then return 1
  limit = 64 * 1024 * 1024
  packed = size(source)
  from = max(1, packed - 65536 - 8 + 1)
  tail = charin(source, from, packed - from + 1)
  call stream source, 'c', 'close'
  tries = 0
  do at = length(tail) - 4 to 5 by -1 while tries < 8
    last = c2d(reverse(substr(tail, at, 4)))
    if last > plain | last > limit | substr(tail, at + 4, 2) == '1F8B'x then iterate
    tries = tries + 1
    data = ''
    if last > 0 then data = charin(target, plain - last + 1, last)
    call stream target, 'c', 'close'
    if substr(tail, at - 4, 8) == right(kvtDeflateString(data, 1), 8) then return 1
  end
  return 0

/* junkAfterAll(source): endsInJunk for a "1" of a call whose target
   cannot be read back (standard output, the null device): source is
   decompressed again into a temporary file, removed again. */
junkAfterAll: procedure expose current windows oorexx
  parse arg source
  temporary = tempFile()
  if temporary == '' then return 0
  current = temporary
  junk = 0
  if kvtInflateFile(source, temporary) == '1' then junk = endsInJunk(source, temporary)
  call remove temporary
  current = ''
  return junk

/* tempFile(): the name of a new empty file for a while, '' when none
   can be made: mktemp's on Linux, one not yet taken in the user's TEMP
   folder on Windows. */
tempFile: procedure expose current windows oorexx
  if \windows then do
    trace off
    address system 'mktemp' with output stem made.
    if rc = 0 & made.0 >= 1 then return made.1
    return ''
  end
  folder = value('TEMP', , 'ENVIRONMENT')
  if folder == '' then folder = value('TMP', , 'ENVIRONMENT')
  if folder == '' then folder = '.'
  do 100
    name = folder'\kvtgzip-'random(0, 99999)'-'random(0, 99999)'.tmp'
    if stream(name, 'c', 'query exists') \== '' then iterate
    if stream(name, 'c', 'open write replace') \= 'READY:' then return ''
    call stream name, 'c', 'close'
    return name
  end
  return ''

/* streamed(status, shown, doing): the outcome of a call that wrote to
   standard output; doing says what a "1" means: "read" or
   "decompressed". */
streamed: procedure expose current windows oorexx
  parse arg st, shown, doing
  select
    when st == '0' then return 0
    when st == '1' & doing == 'read' then return error(shown': cannot be read')
    when st == '1' then return error(shown': cannot be decompressed: it is damaged, cut short, or has data after its end')
    otherwise return error('standard output cannot be written (is the disk full, or the reader gone?)')
  end

/* keepAttributes source, target: what gzip keeps of the source: the owner
   and group where allowed, the mode, and the access and modification
   times, in one command: cp copies no data with --attributes-only, changes
   the owner before the mode (which a change of owner may clear), and
   passes over an owner that only root may give. */
keepAttributes: procedure expose current windows oorexx
  parse arg source, target
  if \windows then
    call shell 'cp --attributes-only --preserve=mode,ownership,timestamps --',
               quote(source) quote(target)
  else if oorexx then do
    parse value SysGetFileDateTime(source) with date time
    call SysSetFileDateTime target, date, time
  end
  current = ''
  return

/* report source, target, size read, size written, on standard error as
   gzip -v does. */
report: procedure expose current windows oorexx
  parse arg source, target, read, written
  plain = max(read, written)
  saved = ''
  if plain > 0 then saved = format(100 * abs(read - written) / plain, , 1)'% saved by compression, '
  call complain source':' saved'written to' target '('read '->' written 'bytes)'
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

/* suffix(name): the compressed-file suffix that name ends with, in any
   case of its letters, as gzip knows them; else ''. */
suffix: procedure
  parse arg name
  known = '.gz -gz .z -z _z .tgz .taz'
  do k = 1 to words(known)
    s = word(known, k)
    if length(name) > length(s) & translate(right(name, length(s))) == translate(s) then
      return right(name, length(s))
  end
  return ''

/* unsuffixed(name): the name that decompressing name gives, as gunzip
   names it (.tgz and .taz give .tar); '' when name has no known suffix. */
unsuffixed: procedure
  parse arg name
  s = suffix(name)
  if s == '' then return ''
  base = left(name, length(name) - length(s))
  if wordpos(translate(s), '.TGZ .TAZ') > 0 then return base'.tar'
  return base

/* fileInfo(name): "device inode mode links owner group size kind" of name
   itself (a link is not followed), kind being RegularFile, Directory,
   SymbolicLink or another word; '' when there is no such file.  Regina's
   FSTAT gives it; ooRexx asks stat(1) on Linux, and on Windows knows
   folders and files alone. */
fileInfo: procedure expose windows oorexx current
  parse arg name
  if name == '' then return ''
  if \oorexx then return stream(name, 'c', 'fstat')
  if windows then do
    if SysIsFileDirectory(name) then return '0 0 666 1 0 0 0 Directory'
    if SysIsFile(name) then return '0 0 666 1 0 0' stream(name, 'c', 'query size') 'RegularFile'
    return ''
  end
  trace off
  address system 'stat -c "%d %i %a %h %u %g %s %f" --' quote(name) '2>/dev/null' with output stem out.
  if rc \= 0 | out.0 < 1 then return ''
  parse var out.1 device inode mode links owner group bytes raw
  kinds = 'FIFO CharacterSpecial 3 Directory 5 BlockSpecial 7 RegularFile 9 SymbolicLink 11 Socket'
  kind = word(kinds, x2d(raw) % 4096)
  return device inode mode links owner group bytes kind

size: procedure expose current windows oorexx
  return stream(arg(1), 'c', 'query size')

/* reason(name): the system's words for why the file name cannot be read,
   in brackets after a blank; '' when it can be read now, or is not a regular file (an
   open could wait for a FIFO's writer). */
reason: procedure expose current windows oorexx
  parse arg name
  if word(fileInfo(name), 8) \== 'RegularFile' then return ''
  opened = stream(name, 'c', 'open read')
  text = stream(name, 'd')
  call stream name, 'c', 'close'
  if abbrev(opened, 'READY') then return ''
  /* Regina describes the failure in the system's words; ooRexx gives
     the error number, which SysGetErrortext puts into words. */
  parse var opened . ':' code
  if oorexx & datatype(code, 'W') then text = SysGetErrortext(code)
  if text == '' | pos(':', text) > 0 then return ''
  return ' ('text')'

/* toTerminal(): 1 when standard output is a terminal (Linux); asked once. */
toTerminal: procedure expose windows current oorexx terminal
  if windows then return 0
  if terminal == '' then terminal = shell('test -t 1') = 0
  return terminal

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
  call put 'usage: regina -a kvtgzip.rexx [-c] [-d] [-f] [-k] [-t] [-v] [-1 ... -9] [FILE...]'
  call put ''
  call put 'Compresses each FILE into FILE.gz, or with -d decompresses each FILE.gz'
  call put 'into FILE, with the kovalt package.  With no FILE, or for a FILE of "-",'
  call put 'it reads standard input and writes standard output.  The source file is'
  call put 'always kept; the target gets its mode, times and, where allowed, owner.'
  call put ''
  call put '  -c, --stdout      write to standard output; keep every file as it is'
  call put '  -d, --decompress  decompress instead of compress'
  call put '  -f, --force       replace a target file that already exists; follow a'
  call put '                    symbolic link, take a file with other hard links'
  call put '  -k, --keep        keep the source (always done)'
  call put '  -t, --test        test each FILE: decompress it and write nothing'
  call put '  -v, --verbose     tell, on standard error, the sizes of each file done'
  call put '  -1..-9            compression level: 1 is fastest, 9 compresses most; default 6'
  call put '  --                every later word is a file name, even one starting with -'
  call put '  --help            this text'
  call put ''
  call put 'Run it as regina -a kvtgzip.rexx (or as ./kvtgzip.rexx, whose first line'
  call put 'gives -a) or under ooRexx, and each name is one argument, blanks and all;'
  call put 'plain regina passes the command line as one string, cut here at blanks.'
  call put ''
  call put 'Where it differs from gzip: standard input that is not gzip is copied'
  call put 'by -d (as gzip -dcf does) and passes -t, and data after its last member'
  call put 'are an error (exit 1) where gzip warns (exit 2), since it cannot be read'
  call put 'again; the .gz keeps no name or time (as gzip -n); the source is always'
  call put 'kept (as gzip -k); no other gzip option is taken.  On Windows every FILE'
  call put 'is named and -c is refused.'
  call put ''
  call put 'Exit code: 0 when every file was done, 1 after an error, 2 after a'
  call put 'warning alone (a folder, link or name skipped, a target that exists, data'
  call put 'after the end ignored), 130 after Ctrl-C.'
  exit 0

/* put line: one line of the help on standard output; a write that fails
   ends the program with exit code 1. */
put: procedure
  if lineout(, arg(1)) = 0 then return
  call lineout 'stderr', 'kvtgzip: standard output cannot be written'
  exit 1

noPackage:
  if windows then do
    /* A 32-bit Regina names its system WIN32, a 64-bit one WIN64. */
    zip = 'x86_64'
    if translate(system) == 'WIN32' then zip = 'i686'
    call complain 'cannot load kovalt: kovalt.dll is not beside regina.exe, in the current',
                  'folder or on PATH, or is not from the' zip 'zip, which this' ,
                  word('64 32', 1 + (zip == 'i686'))'-bit interpreter needs'
  end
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
