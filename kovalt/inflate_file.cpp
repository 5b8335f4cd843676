// kvtInflateFile(source, target): decompresses a gzip file through zlib's
// gzip-file reader.  Several members come out one after another; a source
// that is not gzip data is copied unchanged.

#include "file_io.h"
#include "frame.h"

#include <zlib.h>

namespace kovalt {

namespace {

// Input buffer of the gzip reader.  gzread inflates straight into the
// caller's buffer when asked for at least twice its own size, so with 16 KiB
// our 32 KiB reads are decompressed in place, and its buffers (16 and 32 KiB)
// come from the heap.  128 KiB put every byte through zlib's own output
// buffer and, in a fresh process, took new mappings on every call.
constexpr unsigned kReadBuffer = 16384;

}  // namespace

}  // namespace kovalt

using namespace kovalt;

REXXGZ_ENTRY(KVTINFLATEFILE)
{
    size_t room = begin_call(retstr);
    if (argc != 2)
        return kIncorrectCall;
    if (!present(argv[0]) || !present(argv[1]))
        return kIncorrectCall;

    // The source is opened here rather than by gzopen, so that its identity
    // is known before the target is emptied.
    FileName source_name, target_name;
    Descriptor source;
    FileIdentity source_info;
    if (!read_file_name(argv[0], &source_name) ||
        !open_source(source_name.c_str(), &source, &source_info))
        return report(retstr, room, kStatusSource);
    GzFile reader(gzdopen(source.get(), "rb"));
    if (!reader)
        return report(retstr, room, kStatusSource);
    source.release();  // gzclose closes it now
    gzbuffer(reader.get(), kReadBuffer);

    Descriptor target;
    if (!read_file_name(argv[1], &target_name) ||
        !open_target(target_name.c_str(), source_info, &target))
        return report(retstr, room, kStatusTarget);
    HeapBlock buffer(static_cast<unsigned char*>(std::malloc(kCopySize)));
    if (!buffer)
        return report(retstr, room, kStatusTarget);

    for (;;) {
        int got = gzread(reader.get(), buffer.get(), kCopySize);
        if (got < 0)
            return report(retstr, room, kStatusSource);
        if (got == 0)
            break;
        if (!write_all(target.get(), buffer.get(), static_cast<size_t>(got)))
            return report(retstr, room, kStatusTarget);
    }
    if (!target.close())
        return report(retstr, room, kStatusTarget);
    // gzclose reports what the reads did not: input cut short inside a member.
    if (reader.close() != Z_OK)
        return report(retstr, room, kStatusSource);
    return report(retstr, room, kStatusOk);
}
