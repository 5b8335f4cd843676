#!/usr/bin/env regina
/* tmwkcat.rexx: decompress gzip files to standard output, like zcat, on tamwick.
 *
 *   regina tmwkcat.rexx [-c] [-d] [-o OUTPUT [-f]] [FILE...]
 *
 * Writes the decompressed data of every FILE, one after another, to standard
 * output, or with -o into the file OUTPUT; with no FILE, or for a FILE of
 * "-", it reads standard input.  -c and -d are accepted, as zcat takes
 * them: it always decompresses to standard output unless -o is given.
 *
 * How: DetmwkFile decompresses each FILE straight to /dev/stdout, 4096
 * bytes at a time, whatever the size: it reads every member of a file one
 * after another, passes data that is not gzip through unchanged, and for
 * damaged data still gives every block that came before the damage.
 * DetmwkString on the file's bytes would need the whole file and the whole
 * result in memory at once, and gives nothing for a damaged member.
 * Standard input is read as /dev/stdin.  When standard output is a regular
 * file, /dev/stdout would open it anew and empty it for each FILE, so then
 * each FILE goes through a temporary file, copied on with charout; so it
 * does with -o.  The temporary file is removed again whatever happens,
 * Ctrl-C included.  When the reader of a pipe goes away, the program ends
 * at once (SIGPIPE) and has made nothing.
 *
 * Windows has no names for standard input and output, and Regina for
 * Windows reads and writes them in text mode, which would change the data:
 * there the output is named with -o, and every FILE is named.  The only
 * command it runs there is cmd's own del, which removes the temporary file.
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
parse arg words
parse source system .
windows = abbrev(translate(system), 'WIN')
parse version version
oorexx = pos('ooRexx', version) > 0
tempFiles = ''

files = ''
output = ''
force = 0
options = 1
do i = 1 to words(words)
  w = word(words, i)
  select
    when \options | left(w, 1) \== '-' | w == '-' then files = files w
    when w == '--' then options = 0
    when w == '--help' | w == '-h' then call usage
    when w == '-f' then force = 1
    when w == '-c' | w == '-d' | w == '-dc' | w == '-cd' then nop
    when w == '-o' & i < words(words) then do
      i = i + 1
      output = word(words, i)
    end
    when w == '-o' then call wrongUse 'no OUTPUT named after -o'
    otherwise call wrongUse 'unknown option "'w'"'
  end
end
if files = '' then files = '-'
if windows & output == '' then
  call wrongUse 'on Windows standard output cannot be named, and Regina writes it in text',
                'mode, which would change the data: name the output with -o OUTPUT'
if windows & wordpos('-', files) > 0 then
  call wrongUse 'on Windows standard input cannot be named, and Regina reads it in text',
                'mode, which would change the data: name every FILE'
if output \== '' & wordpos(output, files) > 0 then
  call wrongUse output': is both a FILE and the OUTPUT'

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
   anew.  Where DetmwkFile writes: standard output itself, or a temporary
   file when the data go to a regular file. */
to = output
if to \== '' then do
  if isFolder(to) then call giveUp to': a folder of that name is in the way'
  if stream(to, 'c', 'query exists') \== '' & \force then
    call giveUp to': already exists; use -f to replace it'
  if stream(to, 'c', 'open write replace') \= 'READY:' then call giveUp to': cannot be written'
end
plain = '/dev/stdout'
if to \== '' then plain = tempFile()
else if shell('test -f /dev/stdout') = 0 then plain = tempFile()
/* Each file gives 0 (done), 1 (an error) or 2 (a warning); an error wins. */
worst = 0
do i = 1 to words(files)
  outcome = catOne(word(files, i), plain, to)
  if outcome = 1 then worst = 1
  else if worst = 0 then worst = outcome
end
if to \== '' then call stream to, 'c', 'close'
call cleanUp
exit worst

/* catOne(source, plain, to): decompresses source into plain (and copies a
   temporary plain on to the stream to); 0 when the source was decompressed
   whole, else 1 (an error) or 2 (a warning). */
catOne: procedure expose tempFiles windows oorexx
  parse arg source, plain, to
  shown = source
  if source == '-' then do
    shown = 'standard input'
    source = '/dev/stdin'
  end
  else do
    /* A folder first: ooRexx's QUERY EXISTS does not see folders. */
    if isFolder(source) then return 2 + complain(source': is a folder; nothing written for it')
    if stream(source, 'c', 'query exists') = '' then return 1 + complain(source': no such file; nothing written for it')
  end
  /* DetmwkFile leaves its target alone when the source fails before its
     first block: empty the temporary file, so that nothing of the file
     before is shown again. */
  if plain \== '/dev/stdout' then do
    call stream plain, 'c', 'open write replace'
    call stream plain, 'c', 'close'
  end
  st = DetmwkFile(source, plain)
  if st \== '2' & plain \== '/dev/stdout' then call copyStream plain, to
  select
    when st == '' then return 0
    when st == '1' then return 1 + complain(shown': damaged, cut short or unreadable; the output holds what was decompressed before the damage')
    when st == '2' then return 1 + complain(shown': the output cannot be written (is the disk full?); it holds what was written before')
    otherwise return 1 + complain(shown': DetmwkFile gave the unknown status "'st'"')
  end

/* copyStream from, to: copies every byte of the file from on to the open
   stream to (standard output when to is empty). */
copyStream: procedure expose tempFiles windows oorexx
  parse arg from, to
  call stream from, 'c', 'open read'
  do forever
    chunk = charin(from, , 65536)
    if chunk == '' then leave
    call charout to, chunk
  end
  call stream from, 'c', 'close'
  return

/* tempFile(): a new empty temporary file, removed again by cleanUp.  On
   Linux mktemp makes it; on Windows a name not yet taken in the user's own
   TEMP folder. */
tempFile: procedure expose tempFiles windows oorexx
  made = ''
  if windows then do
    folder = value('TEMP', , 'ENVIRONMENT')
    if folder == '' then folder = value('TMP', , 'ENVIRONMENT')
    if folder == '' then folder = '.'
    do 100 while made == ''
      name = folder'\tmwkcat-'random(0, 99999)'-'random(0, 99999)'.tmp'
      if stream(name, 'c', 'query exists') == '' then made = name
    end
    if made \== '' then do
      tempFiles = tempFiles made
      if stream(made, 'c', 'open write replace') \= 'READY:' then made = ''
      else call stream made, 'c', 'close'
    end
  end
  else do
    trace off
    address system 'mktemp' with output stem lines.
    if rc = 0 & lines.0 >= 1 then made = lines.1
    tempFiles = tempFiles made
  end
  if made == '' then call giveUp 'cannot make a temporary file'
  return made

cleanUp:
  do while tempFiles <> ''
    parse var tempFiles doomed tempFiles
    call stream doomed, 'c', 'close'
    if windows then call shell 'del /f /q' quote(doomed) '>nul 2>&1'
    else call shell 'rm -f --' quote(doomed)
  end
  return

/* On Windows Regina tells a folder by its stream command FSTAT, ooRexx
   by SysIsFileDirectory; on Linux the test command serves both. */
isFolder: procedure expose tempFiles windows oorexx
  parse arg name
  if \windows then return shell('test -d' quote(name)) = 0
  if oorexx then return SysIsFileDirectory(name)
  return word(stream(name, 'c', 'fstat'), 8) == 'Directory'

/* A name as one word of the shell's command line: in single quotes for
   sh, in double quotes for cmd (a Windows file name holds none). */
quote: procedure expose tempFiles windows oorexx
  parse arg text
  if windows then return '"'text'"'
  return "'"changestr("'", text, "'\''")"'"

shell: procedure expose tempFiles windows oorexx
  parse arg command
  trace off
  address system command
  return rc

complain: procedure expose tempFiles windows oorexx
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
  call lineout 'stderr', 'usage: tmwkcat.rexx [-c] [-d] [-o OUTPUT [-f]] [FILE...]   (--help for more)'
  exit 1

usage:
  say 'usage: regina tmwkcat.rexx [-c] [-d] [-o OUTPUT [-f]] [FILE...]'
  say
  say 'Writes the decompressed data of each gzip FILE to standard output, with'
  say 'the tamwick package.  With no FILE, or for a FILE of "-", it reads'
  say 'standard input.  Data that is not gzip is written unchanged; a file of'
  say 'several gzip members gives all of them.  For a damaged file it writes'
  say 'what came before the damage, then reports the damage.'
  say
  say '  -c, -d     accepted, as zcat takes them: the data are decompressed to'
  say '             standard output'
  say '  -o OUTPUT  write the data into the file OUTPUT instead'
  say '  -f         replace an OUTPUT that already exists'
  say '  --         every later word is a file name, even one starting with -'
  say '  --help     this text'
  say
  say 'File names cannot contain blanks (the command line reaches a REXX'
  say 'program as one string).  The data go straight to standard output; only'
  say 'when that is a regular file, or with -o, does each file pass through a'
  say 'temporary file (in TMPDIR, else /tmp; on Windows in TEMP), removed again'
  say 'at the end or on Ctrl-C.  On Windows standard input and output cannot'
  say 'be named, and Regina reads and writes them in text mode: there -o is'
  say 'needed, and every FILE is named.'
  say
  say 'Exit code: 0 when every file was decompressed whole, 1 after an error'
  say '(a file missing or damaged, a wrong command line, an OUTPUT that cannot'
  say 'be written, tamwick not loaded), 2 after a warning alone (a folder'
  say 'skipped), 130 after Ctrl-C.'
  exit 0

noPackage:
  if windows then
    call complain 'cannot load tamwick: tamwick.dll is not beside the interpreter''s program,',
                  'in the current folder or on PATH, or is of the other architecture'
  else call complain 'cannot load tamwick: libtamwick.so is not installed and not on LD_LIBRARY_PATH'
  exit 1

syntax:
  if loading == 1 then signal noPackage
  call lineout 'stderr', 'tmwkcat: error' rc 'in line' sigl':' errortext(rc)
  call cleanUp
  exit 1

/* A halt is taken in whatever routine runs then: every routine exposes
   tempFiles and windows, so that cleanUp finds them from anywhere. */
halt:
  call cleanUp
  call lineout 'stderr', 'tmwkcat: interrupted; the output ends where it stopped'
  exit 130
