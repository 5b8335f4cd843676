#!/usr/bin/env regina
/* kvtgzip.rexx: compress and decompress files like gzip and gunzip, on kovalt.
 *
 *   regina kvtgzip.rexx [-d] [-f] [-v] [-1 ... -9] FILE...
 *
 * Without -d every FILE is compressed into FILE.gz; with -d every FILE.gz is
 * decompressed into FILE.  The source is always kept.  A target that already
 * exists is left alone (and the file counts as failed) unless -f is given.
 * A target that a failed call created is removed again, so no half-written
 * file stays behind; one that -f replaced keeps what was written, and the
 * message says which.  With -d a source that is not gzip data is refused.
 *
 * It runs on Linux and on Windows alike; on Windows it needs no command
 * but cmd's own del, which removes a target that a failed call created.
 *
 * Exit code: 0 when every file was done, 1 when at least one was not,
 * 2 for a wrong command line or when kovalt cannot be loaded.
 */
signal on syntax
parse arg args
parse source system .
windows = abbrev(translate(system), 'WIN')
parse version version
oorexx = pos('ooRexx', version) > 0

decompress = 0
force = 0
verbose = 0
level = 6
files = ''
options = 1
do i = 1 to words(args)
  w = word(args, i)
  select
    when \options | left(w, 1) <> '-' then files = files w
    when w = '--' then options = 0
    when w = '--help' | w = '-h' then call usage 0
    otherwise
      do j = 2 to length(w)
        c = substr(w, j, 1)
        select
          when c = 'd' then decompress = 1
          when c = 'f' then force = 1
          when c = 'v' then verbose = 1
          when verify(c, '123456789') = 0 then level = c
          otherwise call usage 2, 'unknown option "-'c'"'
        end
      end
  end
end
if files = '' then call usage 2, 'no file named'

if rxfuncadd('kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs') <> 0 then
  if rxfuncquery('kvtLoadFuncs') <> 0 then do
    if windows then
      call complain 'cannot load kovalt: kovalt.dll is not beside the interpreter''s program,',
                    'in the current folder or on PATH, or is of the other architecture'
    else call complain 'cannot load kovalt: libkovalt.so is not installed and not on LD_LIBRARY_PATH'
    exit 2
  end
call kvtLoadFuncs

failures = 0
do i = 1 to words(files)
  if decompress then ok = gunzipOne(word(files, i))
  else ok = gzipOne(word(files, i), level)
  if \ok then failures = failures + 1
end
exit (failures > 0)

gzipOne: procedure expose force verbose windows oorexx
  parse arg source, level
  if right(source, 3) == '.gz' then return complain(source': already has the .gz suffix, left unchanged')
  target = source'.gz'
  if \readable(source) then return 0
  if \writable(target) then return 0
  before = state(target)
  st = kvtDeflateFile(source, target, level)
  select
    when st == '0' then nop
    when st == '1' then why = source': cannot be read (a read error, or it is not a plain file)'
    when st == '2' then why = target': cannot be written (it cannot be created, the disk is full, or it is' source 'itself)'
    when st == '4' then why = target': the compressed data could not be finished (the disk may be full)'
    otherwise why = source': kvtDeflateFile gave the unknown status "'st'"'
  end
  if st \== '0' then return failed(why, target, before)
  if verbose then call report source, target, stream(source, 'c', 'query size'), stream(target, 'c', 'query size')
  return 1

gunzipOne: procedure expose force verbose windows oorexx
  parse arg source
  if right(source, 3) \== '.gz' | length(source) = 3 then return complain(source': has no .gz suffix, ignored')
  target = left(source, length(source) - 3)
  if \readable(source) then return 0
  /* Like gunzip, refuse what is not gzip data rather than copy it. */
  magic = charin(source, 1, 2)
  call stream source, 'c', 'close'
  if magic \== '1F8B'x then return complain(source': not in gzip format;' target 'was not touched')
  if \writable(target) then return 0
  before = state(target)
  st = kvtInflateFile(source, target)
  select
    when st == '0' then nop
    when st == '1' then why = source': cannot be decompressed: it is damaged, cut short, or cannot be read'
    when st == '2' then why = target': cannot be written (it cannot be created, the disk is full, or it is' source 'itself)'
    otherwise why = source': kvtInflateFile gave the unknown status "'st'"'
  end
  if st \== '0' then return failed(why, target, before)
  if verbose then call report source, target, stream(target, 'c', 'query size'), stream(source, 'c', 'query size')
  return 1

/* report source, target, plain size, compressed size */
report: procedure
  parse arg source, target, plain, packed
  saved = ''
  if plain > 0 then saved = ', ' || format(100 * (plain - packed) / plain, , 1)'% saved'
  say source '->' target':' plain 'bytes plain,' packed 'bytes compressed'saved
  return

readable: procedure expose windows oorexx
  parse arg name
  /* A folder first: ooRexx's QUERY EXISTS does not see folders. */
  if isFolder(name) then return complain(name': is a folder, left alone')
  if \exists(name) then return complain(name': no such file')
  return 1

writable: procedure expose force windows oorexx
  parse arg name
  if isFolder(name) then return complain(name': a folder of that name is in the way')
  if exists(name) & \force then return complain(name': already exists; use -f to replace it')
  return 1

/* state(name): the size and time of a file, or '' when there is none. */
state: procedure
  parse arg name
  if \exists(name) then return ''
  return stream(name, 'c', 'query size') stream(name, 'c', 'query timestamp')

/* failed(why, target, before): after a failure, removes a target that the
   call created, says why and what became of the target, and returns 0. */
failed: procedure expose windows
  parse arg why, target, before
  select
    when before == '' & \exists(target) then fate = target 'was not created'
    when before == '' then do
      if remove(target) then fate = target 'was removed again'
      else fate = target 'is left: cmd would read the % in its name as a variable'
    end
    when state(target) == before then fate = target 'was left as it was'
    otherwise fate = target 'was replaced and holds only what was written before the failure'
  end
  return complain(why';' fate)

exists: procedure
  parse arg name
  return stream(name, 'c', 'query exists') <> ''

/* On Windows Regina tells a folder by its stream command FSTAT, ooRexx
   by SysIsFileDirectory; on Linux the test command serves both. */
isFolder: procedure expose windows oorexx
  parse arg name
  if \windows then return shell('test -d' quote(name)) = 0
  if oorexx then return SysIsFileDirectory(name)
  return word(stream(name, 'c', 'fstat'), 8) == 'Directory'

/* remove(name): removes the file; 0 when it cannot be named to cmd,
   which expands %...% even between quotes, so that del could hit another
   file. */
remove: procedure expose windows
  parse arg name
  if \windows then return shell('rm -f --' quote(name)) = 0
  if pos('%', name) > 0 then return 0
  return shell('del /f /q' quote(name) '>nul 2>&1') = 0

/* A name as one word of the shell's command line: in single quotes for
   sh, in double quotes for cmd (a Windows file name holds none). */
quote: procedure expose windows
  parse arg text
  if windows then return '"'text'"'
  return "'"changestr("'", text, "'\''")"'"

shell: procedure
  parse arg command
  trace off
  address system command
  return rc

complain: procedure
  parse arg message
  call lineout 'stderr', 'kvtgzip:' message
  return 0

usage:
  parse arg code, why
  if why <> '' then call complain why
  if code <> 0 then do
    call lineout 'stderr', 'usage: kvtgzip.rexx [-d] [-f] [-v] [-1 ... -9] FILE...   (--help for more)'
    exit code
  end
  say 'usage: regina kvtgzip.rexx [-d] [-f] [-v] [-1 ... -9] FILE...'
  say
  say 'Compresses each FILE into FILE.gz, or with -d decompresses each FILE.gz'
  say 'into FILE, with the kovalt package.  The source file is always kept.'
  say
  say '  -d      decompress instead of compress'
  say '  -f      replace a target file that already exists'
  say '  -v      tell the sizes of each file done'
  say '  -1..-9  compression level: 1 is fastest, 9 compresses most; default 6'
  say '  --      every later word is a file name, even one starting with -'
  say '  --help  this text'
  say
  say 'File names cannot contain blanks (the command line reaches a REXX'
  say 'program as one string).  A file that is not gzip data is refused by'
  say '-d; several gzip members in one file are all read.'
  say
  say 'Exit code: 0 when every file was done, 1 when at least one was not,'
  say '2 for a wrong command line or when kovalt cannot be loaded.'
  exit 0

syntax:
  call lineout 'stderr', 'kvtgzip: error' rc 'in line' sigl':' errortext(rc)
  exit 2
