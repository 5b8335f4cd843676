#!/usr/bin/env regina
/* tmwkcat.rexx: decompress gzip files to standard output, like zcat, on tamwick.
 *
 *   regina tmwkcat.rexx [FILE...]
 *
 * Writes the decompressed data of every FILE, one after another, to standard
 * output; with no FILE, or for a FILE of "-", it reads standard input.
 *
 * How: DetmwkFile decompresses each FILE straight to /dev/stdout, 4096
 * bytes at a time, whatever the size: it reads every member of a file one
 * after another, passes data that is not gzip through unchanged, and for
 * damaged data still gives every block that came before the damage.
 * DetmwkString on the file's bytes would need the whole file and the whole
 * result in memory at once, and gives nothing for a damaged member.
 * Standard input is read as /dev/stdin.  When standard output is a regular
 * file, /dev/stdout would open it anew and empty it for each FILE, so then
 * each FILE goes through a temporary file, copied on with charout; it is
 * removed again whatever happens, Ctrl-C included.  When the reader of a
 * pipe goes away, the program ends at once (SIGPIPE) and has made nothing.
 *
 * Exit code: 0 when every file was decompressed whole, 1 when at least one
 * was not (what was decompressed of it is still written), 2 for a wrong
 * command line or when tamwick cannot be loaded, 130 after Ctrl-C.
 */
signal on syntax
signal on halt
parse arg files
tempFiles = ''

names = ''
options = 1
do i = 1 to words(files)
  w = word(files, i)
  if options & w == '--' then do
    options = 0
    iterate
  end
  if options & (w == '--help' | w == '-h') then call usage
  if options & left(w, 1) == '-' & w \== '-' then do
    call complain 'unknown option "'w'"'
    call lineout 'stderr', 'usage: tmwkcat.rexx [FILE...]   (--help for more)'
    exit 2
  end
  names = names w
end
files = names
if files = '' then files = '-'

if rxfuncadd('TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS') <> 0 then
  if rxfuncquery('TmwkLoadFuncs') <> 0 then do
    call complain 'cannot load tamwick: libtamwick.so is not installed and not on LD_LIBRARY_PATH'
    exit 2
  end
call TmwkLoadFuncs

/* Where DetmwkFile writes: standard output itself, or a temporary file when
   standard output is a regular file. */
plain = '/dev/stdout'
if shell('test -f /dev/stdout') = 0 then plain = tempFile()
failures = 0
do i = 1 to words(files)
  if \catOne(word(files, i), plain) then failures = failures + 1
end
call cleanUp
exit (failures > 0)

/* catOne(source, plain): decompresses source into plain (and copies a
   temporary plain to standard output); 1 when the source was decompressed
   whole. */
catOne: procedure expose tempFiles
  parse arg source, plain
  shown = source
  if source == '-' then do
    shown = 'standard input'
    source = '/dev/stdin'
  end
  else do
    if stream(source, 'c', 'query exists') = '' then return complain(source': no such file; nothing written for it')
    if isFolder(source) then return complain(source': is a folder; nothing written for it')
  end
  /* DetmwkFile leaves its target alone when the source fails before its
     first block: empty the temporary file, so that nothing of the file
     before is shown again. */
  if plain \== '/dev/stdout' then do
    call stream plain, 'c', 'open write replace'
    call stream plain, 'c', 'close'
  end
  st = DetmwkFile(source, plain)
  if st \== '2' & plain \== '/dev/stdout' then call copyStream plain, ''
  select
    when st == '' then return 1
    when st == '1' then return complain(shown': damaged, cut short or unreadable; the output holds what was decompressed before the damage')
    when st == '2' then return complain(shown': the output cannot be written (is the disk full?); it holds what was written before')
    otherwise return complain(shown': DetmwkFile gave the unknown status "'st'"')
  end

/* copyStream from, to: copies every byte of the stream from into the stream
   to (standard output when to is empty). */
copyStream: procedure expose tempFiles
  parse arg from, to
  if to \== '' then call stream to, 'c', 'open write replace'
  if from \== 'stdin' then call stream from, 'c', 'open read'
  do forever
    chunk = charin(from, , 65536)
    if chunk == '' then leave
    call charout to, chunk
  end
  if from \== 'stdin' then call stream from, 'c', 'close'
  if to \== '' then call stream to, 'c', 'close'
  return

/* tempFile(): a new empty temporary file, removed again by cleanUp. */
tempFile: procedure expose tempFiles
  trace off
  address system 'mktemp' with output stem made.
  if rc <> 0 | made.0 < 1 then do
    call complain 'cannot make a temporary file'
    call cleanUp
    exit 2
  end
  tempFiles = tempFiles made.1
  return made.1

cleanUp:
  do while tempFiles <> ''
    parse var tempFiles doomed tempFiles
    call stream doomed, 'c', 'close'
    call shell 'rm -f --' quote(doomed)
  end
  return

isFolder: procedure expose tempFiles
  parse arg name
  return shell('test -d' quote(name)) = 0

quote: procedure expose tempFiles
  parse arg text
  return "'"changestr("'", text, "'\''")"'"

shell: procedure expose tempFiles
  parse arg command
  trace off
  address system command
  return rc

complain: procedure expose tempFiles
  parse arg message
  call lineout 'stderr', 'tmwkcat:' message
  return 0

usage:
  say 'usage: regina tmwkcat.rexx [FILE...]'
  say
  say 'Writes the decompressed data of each gzip FILE to standard output, with'
  say 'the tamwick package.  With no FILE, or for a FILE of "-", it reads'
  say 'standard input.  Data that is not gzip is written unchanged; a file of'
  say 'several gzip members gives all of them.  For a damaged file it writes'
  say 'what came before the damage, then reports the damage.'
  say
  say 'File names cannot contain blanks (the command line reaches a REXX'
  say 'program as one string).  The data go straight to standard output; only'
  say 'when that is a regular file does each file pass through a temporary'
  say 'file (in TMPDIR, else /tmp), removed again at the end or on Ctrl-C.'
  say
  say 'Exit code: 0 when every file was decompressed whole, 1 when at least'
  say 'one was not, 2 for a wrong command line or when tamwick cannot be loaded,'
  say '130 after Ctrl-C.'
  exit 0

syntax:
  call lineout 'stderr', 'tmwkcat: error' rc 'in line' sigl':' errortext(rc)
  call cleanUp
  exit 2

/* A halt is taken in whatever routine runs then: every routine exposes
   tempFiles, so that cleanUp finds them from anywhere. */
halt:
  call cleanUp
  call lineout 'stderr', 'tmwkcat: interrupted; the output ends where it stopped'
  exit 130
