/* installed.rexx: checks an installed copy of both packages.
 *
 *   regina installed.rexx LIBDIR
 *
 * Loads kovalt and tamwick the way any program does, round-trips a file and
 * a string through each and across, and checks in /proc/self/maps that the
 * libraries regina loaded are the ones in LIBDIR.  Exit code 0 when all is
 * well; otherwise it says what is wrong and exits 1.
 */
parse arg libdir
libdir = strip(libdir, 'T', '/')
if libdir = '' then call fail 'usage: installed.rexx LIBDIR'

if rxfuncadd('kvtLoadFuncs', 'KOVALT', 'kvtLoadFuncs') <> 0 then call fail 'kovalt does not load'
if rxfuncadd('TmwkLoadFuncs', 'TAMWICK', 'TMWKLOADFUNCS') <> 0 then call fail 'tamwick does not load'
call kvtLoadFuncs
call TmwkLoadFuncs

data = xrange('00'x, 'FF'x) || copies('installed and working' || '0D0A'x, 200)
if kvtInflateString(TmwkString(length(data), data)) \== data then call fail 'string from tamwick to kovalt'
k = kvtDeflateString(data, 9)
if DetmwkString(length(k), k) \== data then call fail 'string from kovalt to tamwick'

address system 'mktemp -d' with output stem made.
dir = made.1'/'
call charout dir'data', data
call stream dir'data', 'c', 'close'
if kvtDeflateFile(dir'data', dir'k.gz') \== '0' then call fail 'kvtDeflateFile'
if DetmwkFile(dir'k.gz', dir'k.out') \== '' then call fail 'DetmwkFile'
if TmwkFile(dir'data', dir't.gz') \== '' then call fail 'TmwkFile'
if kvtInflateFile(dir't.gz', dir't.out') \== '0' then call fail 'kvtInflateFile'
same = charin(dir'k.out', 1, 100000) == data & charin(dir't.out', 1, 100000) == data
address system 'rm -rf' dir
if \same then call fail 'file round trips'

/* Which files regina mapped for the two modules. */
/* lines() says 0 for files of /proc: read until the stream is NOTREADY. */
maps = '/proc/self/maps'
found = 0
do forever
  line = linein(maps)
  if stream(maps, 's') == 'NOTREADY' then leave
  path = word(line, 6)
  name = substr(path, lastpos('/', path) + 1)
  if left(name, 12) \== 'libkovalt.so' & left(name, 13) \== 'libtamwick.so' then iterate
  if left(path, length(libdir) + 1) \== libdir'/' then call fail path 'is not from' libdir
  found = 1
end
if \found then call fail 'neither library shows in /proc/self/maps'
say 'kovalt and tamwick from' libdir 'work'
exit 0

fail:
  call lineout 'stderr', 'installed.rexx:' arg(1)
  exit 1
