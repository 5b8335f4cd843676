#!/usr/bin/env -S regina -a
/* tmwkcat.rexx: decompress gzip files to standard output, like zcat, on tamwick.
 *
 *   regina -a tmwkcat.rexx [-c] [-d] [-t] [-o OUTPUT [-f]] [FILE...]
 *
 * Writes the decompressed data of every FILE, one after another, to standard
 * output, or with -o into the file OUTPUT; with no FILE, or for a FILE of
 * "-", it reads standard input.  With -t it tests every FILE and writes
 * nothing.  -c and -d are accepted, as zcat takes them: it always
 * decompresses to standard output unless -o is given.
 *
 * Each name is one argument, blanks and all, when Regina runs the program
 * with -a (as its #! line does), and under ooRexx (.local~syscargs); a
 * plain "regina tmwkcat.rexx" passes one string, which is cut at blanks.
 *
 * How: DetmwkFile decompresses each FILE straight into the output, 4096
 * bytes at a time, whatever the size: it reads every member of a file one
 * after another, passes data that is not gzip through unchanged, and for
 * damaged data still gives every block that came before the damage.
 * DetmwkString on the file's bytes would need the whole file and the whole
 * result in memory at once, and gives nothing for a damaged member.  On
 * Linux the output is /dev/stdout, which the package writes where it
 * stands, or OUTPUT opened here once and named to the package by its
 * descriptor (/dev/fd/N), so that each FILE follows the one before; the
 * package tells of every write that fails.  When the reader of a pipe goes
 * away, the program ends at once (SIGPIPE).  A FILE that fails is judged on
 * a second decompression into a temporary file (mktemp's, removed again):
 * junk after complete members is a warning, as zcat gives it.
 *
 * Windows has no names for standard input and output, and Regina for
 * Windows reads and writes them in text mode, which would change the data:
 * there the output is named with -o, and every FILE is named.  Each FILE is
 * decompressed into a temporary file and copied on with charout, whose
 * every result is checked, and OUTPUT's size with it at the end.  The only
 * command it runs there is cmd's own del, which removes the temporary file,
 * whatever happens, Ctrl-C included.
 *
 * Exit code, as zcat's: 0 when every file was decompressed whole, 1 after
 * an error (a file missing, damaged or cut short, of which what was
 * decompressed is still written; a wrong command line, an OUTPUT that
 * cannot be written, tamwick not loaded), 2 after a warning alone (a
 * folder skipped), 130 after Ctrl-C.
 */
options noext_commands_as_funcs
signal on syntax
signal on halt
parse source system called me
windows = abbrev(translate(system), 'WIN')
parse version version
oorexx = pos('ooRexx', version) > 0
tempFiles.0 = 0           /* the temporary files, removed by cleanUp */
viaTemp = 0               /* 1 when DetmwkFile writes into a temporary file */
copied = 0                /* bytes copied into OUTPUT on Windows */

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

files.0 = 0
output = ''
force = 0
test = 0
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
    when w == '--help' | w == '-h' then call usage
    when w == '--test' then test = 1
    when w == '-o' & i < argv.0 then do
      i = i + 1
      output = argv.i
    end
    when w == '-o' then call wrongUse 'no OUTPUT named after -o'
    when length(w) > 1 & verify(substr(w, 2), 'cdft') = 0 then do
      force = force | pos('f', w) > 0
      test = test | pos('t', w) > 0
    end
    otherwise call wrongUse 'unknown option "'w'"'
  end
end
if files.0 = 0 then do
  files.0 = 1
  files.1 = '-'
end
if test & output \== '' then call wrongUse '-t writes nothing: it takes no -o OUTPUT'
if windows & output == '' & \test then
  call wrongUse 'on Windows standard output cannot be named, and Regina writes it in text',
                'mode, which would change the data: name the output with -o OUTPUT'
do i = 1 to files.0
  if windows & files.i == '-' then
    call wrongUse 'on Windows standard input cannot be named, and Regina reads it in text',
                  'mode, which would change the data: name every FILE'
end

/* RxFuncAdd gives 0 once the library is found (or the name is already
   registered).  ooRexx registers the name even when the library is not
   there, and only the loader's call then fails (error 43): the syntax
   trap takes that as the same failure. */
loading = 1
if RxFuncAdd('TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS') <> 0 then
  if RxFuncQuery('TmwkLoadFuncs') <> 0 then signal noPackage
call TmwkLoadFuncs
loading = 0

/* Where the data go: to = '' for standard output, else OUTPUT, written
   anew.  Where DetmwkFile writes: the null device (-t), standard output,
   OUTPUT by its descriptor, or on Windows a temporary file. */
to = output
shownTo = 'standard output'
if test then do
  plain = '/dev/null'
  if windows then plain = 'NUL'
end
else if to == '' then plain = '/dev/stdout'
else do
  shownTo = to
  there = fileInfo(to)
  if word(there, 8) == 'Directory' then call giveUp to': a folder of that name is in the way'
  if there \== '' then do
    if \force then call giveUp to': already exists; use -f to replace it'
    /* Opening OUTPUT empties it: never when it is one of the FILEs, by
       any name (the same device and inode). */
    do i = 1 to files.0
      if files.i \== '-' & sameFile(files.i, to) then call giveUp to': is both a FILE and the OUTPUT'
    end
  end
  if stream(to, 'c', 'open write replace') \= 'READY:' then call giveUp to': cannot be written'
  if windows then do
    plain = tempFile()
    viaTemp = 1
  end
  else do
    handle = stream(to, 'c', 'query handle')
    if \datatype(handle, 'W') then call giveUp to': its descriptor cannot be known'
    plain = '/dev/fd/'handle
  end
end
/* Each file gives 0 (done), 1 (an error) or 2 (a warning); an error wins. */
worst = 0
do i = 1 to files.0
  outcome = catOne(files.i, plain, to)
  if outcome = 1 then worst = 1
  else if worst = 0 then worst = outcome
end
if to \== '' then do
  call stream to, 'c', 'close'
  if windows & word(fileInfo(to), 8) == 'RegularFile' & size(to) \= copied then
    call giveUp to': cannot be written (is the disk full?); it holds' size(to) 'of the' copied 'bytes'
end
call cleanUp
exit worst

/* catOne(source, plain, to): decompresses source into plain (and copies a
   temporary plain on to the stream to); 0 when the source was decompressed
   whole, else 1 (an error) or 2 (a warning).  A failed write ends the
   program. */
catOne: procedure expose tempFiles. windows oorexx test shownTo copied viaTemp
  parse arg source, plain, to
  shown = source
  if source == '-' then do
    shown = 'standard input'
    source = '/dev/stdin'
  end
  else do
    kind = word(fileInfo(source), 8)
    if kind == 'SymbolicLink' then kind = word(fileInfo(stream(source, 'c', 'query exists')), 8)
    if kind == 'Directory' then return 2 + complain(source': is a folder; nothing written for it')
    if stream(source, 'c', 'query exists') = '' then return 1 + complain(source': no such file; nothing written for it')
    if test then do
      head = charin(source, 1, 2)
      call stream source, 'c', 'close'
      if head \== '1F8B'x then return 1 + complain(source': not in gzip format')
    end
  end
  /* DetmwkFile leaves its target alone when the source fails before its
     first block: empty the temporary file, so that nothing of the file
     before is shown again. */
  if viaTemp then do
    call stream plain, 'c', 'open write replace'
    call stream plain, 'c', 'close'
  end
  st = DetmwkFile(source, plain)
  if st \== '2' & viaTemp then call copyStream plain, to
  /* REXX evaluates both sides of &: the junk is looked for after a "1"
     from a source that can be read again alone. */
  junk = 0
  if st == '1' & source \== '/dev/stdin' then junk = junkAfterAll(source, plain, viaTemp)
  select
    when st == '' then return 0
    when junk then return 2 + complain(shown': decompression OK, trailing garbage ignored')
    when st == '1' & test then return 1 + complain(shown': damaged, cut short, or has data after its end')
    when st == '1' then return 1 + complain(shown': damaged, cut short or unreadable; the output holds what was decompressed before the damage')
    when st == '2' & viaTemp then call giveUp 'the temporary file' plain 'cannot be written (is the disk full?)'
    when st == '2' then call giveUp shownTo 'cannot be written (is the disk full?); it holds what was written before'
    otherwise return 1 + complain(shown': DetmwkFile gave the unknown status "'st'"')
  end

/* copyStream from, to: copies every byte of the file from on to the open
   stream to; a write that fails ends the program. */
copyStream: procedure expose tempFiles. windows oorexx copied
  parse arg from, to
  call stream from, 'c', 'open read'
  do forever
    chunk = charin(from, , 65536)
    if chunk == '' then leave
    if charout(to, chunk) \= 0 then
      call giveUp to': cannot be written (is the disk full?); it holds what was written before'
    copied = copied + length(chunk)
  end
  call stream from, 'c', 'close'
  return

/* junkAfterAll(source, plain, viaTemp): 1 when DetmwkFile's "1" came
   from bytes after the last complete member, all of whose data were
   written.  A temporary plain holds them; else source is decompressed again
   into a temporary file of its own, removed again. */
junkAfterAll: procedure expose tempFiles. windows oorexx
  parse arg source, plain, temporary
  if temporary then return endsInJunk(source, plain)
  again = tempFile()
  junk = 0
  if DetmwkFile(source, again) == '1' then junk = endsInJunk(source, again)
  call forget again
  return junk

/* endsInJunk(source, plain): 1 when the file plain holds every byte of
   source's data and only junk follows them.  A fault inside a member keeps
   only the whole blocks of 4096 bytes decoded before it, so a plain of
   another length holds everything.  At a multiple of 4096, the source
   must end its data, before the junk and within its last 64 KiB, with the
   trailer (CRC-32 and length) of plain's last bytes, as TmwkString writes
   it, and no gzip header may follow; a few such places are tried, the
   nearest to the end first, and a last member of more than 64 MiB is
   not. */
endsInJunk: procedure expose tempFiles. windows oorexx
  parse arg source, plain
  numeric digits 12                     /* lengths of 32 bits */
  made = size(plain)
  if made // 4096 \= 0 then return 1
  limit = 64 * 1024 * 1024
  packed = size(source)
  from = max(1, packed - 65536 - 8 + 1)
  tail = charin(source, from, packed - from + 1)
  call stream source, 'c', 'close'
  tries = 0
  do at = length(tail) - 4 to 5 by -1 while tries < 8
    last = c2d(reverse(substr(tail, at, 4)))
    if last > made | last > limit | substr(tail, at + 4, 2) == '1F8B'x then iterate
    tries = tries + 1
    data = ''
    if last > 0 then data = charin(plain, made - last + 1, last)
    call stream plain, 'c', 'close'
    if substr(tail, at - 4, 8) == right(TmwkString(length(data), data), 8) then return 1
  end
  return 0

/* tempFile(): a new empty file, removed again by cleanUp: mktemp's on
   Linux, one of a name not yet taken in the user's own TEMP folder on
   Windows. */
tempFile: procedure expose tempFiles. windows oorexx
  made = ''
  if \windows then do
    trace off
    address system 'mktemp' with output stem lines.
    if rc = 0 & lines.0 >= 1 then made = lines.1
    if made == '' then call giveUp 'cannot make a temporary file'
    call remember made
    return made
  end
  folder = value('TEMP', , 'ENVIRONMENT')
  if folder == '' then folder = value('TMP', , 'ENVIRONMENT')
  if folder == '' then folder = '.'
  do 100 while made == ''
    name = folder'\tmwkcat-'random(0, 99999)'-'random(0, 99999)'.tmp'
    if stream(name, 'c', 'query exists') == '' then made = name
  end
  if made \== '' then do
    call remember made
    if stream(made, 'c', 'open write replace') \= 'READY:' then made = ''
    else call stream made, 'c', 'close'
  end
  if made == '' then call giveUp 'cannot make a temporary file'
  return made

/* remember name: a temporary file for cleanUp to remove. */
remember: procedure expose tempFiles.
  n = tempFiles.0 + 1
  tempFiles.n = arg(1)
  tempFiles.0 = n
  return

/* forget name: removes the temporary file name now. */
forget: procedure expose tempFiles. windows oorexx
  parse arg doomed
  if doomed == '' then return
  do n = 1 to tempFiles.0
    if tempFiles.n == doomed then do
      call stream doomed, 'c', 'close'
      if windows then call shell 'del /f /q' quote(doomed) '>nul 2>&1'
      else call shell 'rm -f --' quote(doomed)
      tempFiles.n = ''
    end
  end
  return

/* cleanUp: removes every temporary file; run in whatever routine gives
   up, each of which exposes tempFiles. */
cleanUp:
  do while tempFiles.0 > 0
    lastTemp = tempFiles.0
    call forget tempFiles.lastTemp
    tempFiles.0 = lastTemp - 1
  end
  return

/* sameFile(one, other): 1 when the two names, followed through links,
   reach the same file: the same device and inode.  Windows gives no inode:
   there the names are compared as the system resolves them. */
sameFile: procedure expose tempFiles. windows oorexx
  parse arg one, other
  one = stream(one, 'c', 'query exists')
  other = stream(other, 'c', 'query exists')
  if one == '' | other == '' then return 0
  if windows then return translate(one) == translate(other)
  return subword(fileInfo(one, 'follow'), 1, 2) == subword(fileInfo(other, 'follow'), 1, 2)

/* fileInfo(name [, 'follow']): "device inode mode links owner group size
   kind" of name itself (a link is not followed, unless asked and name is
   not a resolved name of Regina's), kind being RegularFile, Directory,
   SymbolicLink or another word; '' when there is no such file.  Regina's
   FSTAT gives it; ooRexx asks stat(1) on Linux, and on Windows knows
   folders and files alone. */
fileInfo: procedure expose tempFiles. windows oorexx
  parse arg name, follow
  if name == '' then return ''
  if \oorexx then return stream(name, 'c', 'fstat')
  if windows then do
    if SysIsFileDirectory(name) then return '0 0 666 1 0 0 0 Directory'
    if SysIsFile(name) then return '0 0 666 1 0 0' stream(name, 'c', 'query size') 'RegularFile'
    return ''
  end
  trace off
  options = ''
  if follow == 'follow' then options = '-L'
  address system 'stat' options '-c "%d %i %a %h %u %g %s %f" --' quote(name) '2>/dev/null' with output stem out.
  if rc \= 0 | out.0 < 1 then return ''
  parse var out.1 device inode mode links owner group bytes raw
  kinds = 'FIFO CharacterSpecial 3 Directory 5 BlockSpecial 7 RegularFile 9 SymbolicLink 11 Socket'
  kind = word(kinds, x2d(raw) % 4096)
  return device inode mode links owner group bytes kind

size: procedure expose tempFiles. windows oorexx
  return stream(arg(1), 'c', 'query size')

/* A name as one word of the shell's command line: in single quotes for
   sh, in double quotes for cmd (a Windows file name holds none). */
quote: procedure expose tempFiles. windows oorexx
  parse arg text
  if windows then return '"'text'"'
  return "'"changestr("'", text, "'\''")"'"

shell: procedure expose tempFiles. windows oorexx
  parse arg command
  trace off
  address system command
  return rc

complain: procedure expose tempFiles. windows oorexx
  parse arg message
  call lineout 'stderr', 'tmwkcat:' message
  return 0

/* giveUp message: says why, removes the temporary file, exit code 1. */
giveUp:
  parse arg message
  call complain message
  call cleanUp
  exit 1

wrongUse:
  parse arg message
  call complain message
  call lineout 'stderr', 'usage: tmwkcat.rexx [-c] [-d] [-t] [-o OUTPUT [-f]] [FILE...]   (--help for more)'
  exit 1

usage:
  call put 'usage: regina -a tmwkcat.rexx [-c] [-d] [-t] [-o OUTPUT [-f]] [FILE...]'
  call put ''
  call put 'Writes the decompressed data of each gzip FILE to standard output, with'
  call put 'the tamwick package.  With no FILE, or for a FILE of "-", it reads'
  call put 'standard input.  Data that is not gzip is written unchanged; a file of'
  call put 'several gzip members gives all of them.  For a damaged file it writes'
  call put 'what came before the damage, then reports the damage.'
  call put ''
  call put '  -c, -d     accepted, as zcat takes them: the data are decompressed to'
  call put '             standard output'
  call put '  -t         test each FILE: decompress it and write nothing'
  call put '  -o OUTPUT  write the data into the file OUTPUT instead'
  call put '  -f         replace an OUTPUT that already exists'
  call put '  --         every later word is a file name, even one starting with -'
  call put '  --help     this text'
  call put ''
  call put 'Run it as regina -a tmwkcat.rexx (or as ./tmwkcat.rexx, whose first line'
  call put 'gives -a) or under ooRexx, and each name is one argument, blanks and all;'
  call put 'plain regina passes the command line as one string, cut here at blanks.'
  call put ''
  call put 'Where it differs from zcat: data that are not gzip are copied, as zcat -f'
  call put 'does; of a damaged file it writes the whole blocks of 4096 bytes'
  call put 'decoded before the damage, where zcat writes all it decoded; -t takes'
  call put 'standard input that is not gzip as good, and junk after its last member'
  call put 'is an error (exit 1) where zcat warns (exit 2), since standard input'
  call put 'cannot be read again.'
  call put 'On Windows standard input and output cannot be named, and Regina reads'
  call put 'and writes them in text mode: there -o is needed, and every FILE is'
  call put 'named; each FILE passes through a temporary file in TEMP, removed again'
  call put 'at the end or on Ctrl-C.'
  call put ''
  call put 'Exit code: 0 when every file was decompressed whole, 1 after an error'
  call put '(a file missing or damaged, a wrong command line, an OUTPUT that cannot'
  call put 'be written, tamwick not loaded), 2 after a warning alone (a folder'
  call put 'skipped), 130 after Ctrl-C.'
  exit 0

/* put line: one line of the help on standard output; a write that fails
   ends the program with exit code 1. */
put: procedure
  if lineout(, arg(1)) = 0 then return
  call lineout 'stderr', 'tmwkcat: standard output cannot be written'
  exit 1

noPackage:
  if windows then do
    /* A 32-bit Regina names its system WIN32, a 64-bit one WIN64. */
    zip = 'x86_64'
    if translate(system) == 'WIN32' then zip = 'i686'
    call complain 'cannot load tamwick: tamwick.dll is not beside regina.exe, in the current',
                  'folder or on PATH, or is not from the' zip 'zip, which this',
                  word('64 32', 1 + (zip == 'i686'))'-bit interpreter needs'
  end
  else call complain 'cannot load tamwick: libtamwick.so is not installed and not on LD_LIBRARY_PATH'
  exit 1

syntax:
  if loading == 1 then signal noPackage
  call lineout 'stderr', 'tmwkcat: error' rc 'in line' sigl':' errortext(rc)
  call cleanUp
  exit 1

/* A halt is taken in whatever routine runs then, between two calls of
   DetmwkFile (a call runs to its end first): every routine exposes
   tempFiles and windows, so that cleanUp finds them from anywhere. */
halt:
  call cleanUp
  call lineout 'stderr', 'tmwkcat: interrupted; the output holds the data decompressed before'
  exit 130
