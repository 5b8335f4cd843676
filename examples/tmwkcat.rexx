#!/usr/bin/env regina
/* tmwkcat.rexx: decompress gzip files to standard output, like zcat, on tamwick.
 *
 *   regina tmwkcat.rexx [FILE...]
 *
 * Writes the decompressed data of every FILE, one after another, to standard
 * output; with no FILE, or for a FILE of "-", it reads standard input.
 *
 * How: DetmwkFile decompresses each FILE into a temporary file, which is
 * then copied to standard output with charin and charout, 65536 bytes at a
 * time (charin and charout pass every byte unchanged).  DetmwkString on the
 * file's bytes would need the whole file and the whole result in memory at
 * once, reads only the first gzip member, and gives nothing at all for a
 * member that is damaged.  The file route streams in blocks of 4096 bytes
 * whatever the size, reads every member of a file one after another, passes
 * data that is not gzip through unchanged, and for damaged data still gives
 * what came before the damage.  Its cost is room in the temporary folder for
 * one decompressed file.  Standard input is first copied into a temporary
 * file of its own, since DetmwkFile reads a named file.
 *
 * Exit code: 0 when every file was decompressed whole, 1 when at least one
 * was not (what was decompressed of it is still written), 2 for a wrong
 * command line or when tamwick cannot be loaded.
 */
signal on syntax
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

/* The file that DetmwkFile writes for each FILE in turn. */
plain = tempFile()
failures = 0
do i = 1 to words(files)
  if \catOne(word(files, i), plain) then failures = failures + 1
end
call cleanUp
exit (failures > 0)

/* catOne(source, plain): decompresses source into plain and copies plain to
   standard output; 1 when the source was decompressed whole. */
catOne: procedure expose tempFiles
  parse arg source, plain
  shown = source
  if source == '-' then do
    shown = 'standard input'
    source = tempFile()
    call copyStream 'stdin', source
  end
  else do
    if stream(source, 'c', 'query exists') = '' then return complain(source': no such file')
    if isFolder(source) then return complain(source': is a folder')
  end
  /* tamwick takes names of 1 to 259 characters; longer ones are an
     incorrect call. */
  if length(source) > 259 then return complain(shown': the name is longer than the 259 characters that tamwick takes')
  if length(plain) > 259 then return complain('the temporary file name' plain 'is longer than 259 characters; set TMPDIR to a shorter folder')
  /* DetmwkFile leaves its target alone when the source fails at once:
     empty it first, so that nothing of the file before is shown again. */
  call stream plain, 'c', 'open write replace'
  call stream plain, 'c', 'close'
  st = DetmwkFile(source, plain)
  if st \== '2' then call copyStream plain, ''
  select
    when st == '' then return 1
    when st == '1' then return complain(shown': damaged, cut short or unreadable; the output ends where the damage begins')
    when st == '2' then return complain(shown': the temporary file' plain 'cannot be written (is the disk full?)')
    otherwise return complain(shown': DetmwkFile gave the unknown status "'st'"')
  end

/* copyStream from, to: copies every byte of the stream from into the stream
   to (standard output when to is empty). */
copyStream: procedure
  parse arg from, to
  if to \== '' then call stream to, 'c', 'open write replace'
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

isFolder: procedure
  parse arg name
  return shell('test -d' quote(name)) = 0

quote: procedure
  parse arg text
  return "'"changestr("'", text, "'\''")"'"

shell: procedure
  parse arg command
  trace off
  address system command
  return rc

complain: procedure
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
  say 'program as one string) and hold at most 259 characters.  Each file is'
  say 'decompressed into a temporary file first (in TMPDIR, else /tmp), which'
  say 'needs room for the decompressed data.'
  say
  say 'Exit code: 0 when every file was decompressed whole, 1 when at least'
  say 'one was not, 2 for a wrong command line or when tamwick cannot be loaded.'
  exit 0

syntax:
  call lineout 'stderr', 'tmwkcat: error' rc 'in line' sigl':' errortext(rc)
  call cleanUp
  exit 2
