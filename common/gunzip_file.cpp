#include "gunzip_file.h"

#include "gunzip/input.h"
#include "gunzip/output.h"
#include "gzip_format.h"
#include "holders.h"
#include "inflate_stream.h"
#include "zalloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace rexxgz {

namespace {

enum class Result { ok, bad_data, cut_short, read_failed, target_failed, no_memory };

struct Reader {
    Input in;
    Output out;
    InflateStream stream;
    Engine engine = Engine::zlib;
};

// Writes the output buffer out once it is full: the target is opened on the
// first, a whole number of blocks.
Result make_room(Output* out)
{
    if (out->filled < kOutput)
        return Result::ok;
    return output_write(out, out->filled) ? Result::ok : Result::target_failed;
}

// The header of a member whose magic bytes are at hand, by zlib's rules.
Result read_header(Input* in)
{
    unsigned char fixed[kHeaderSize];
    for (unsigned char& b : fixed) {
        const int c = input_next_byte(in);
        if (c < 0)
            return c == kEnd ? Result::cut_short : Result::read_failed;
        b = static_cast<unsigned char>(c);
    }
    const unsigned flags = fixed[kFlagOffset];
    if (fixed[2] != kMethodDeflate || (flags & kFlagReserved))
        return Result::bad_data;
    // The header CRC is computed only where there is one to check: for a
    // stream of short members it would be much of the work.
    const bool checked = (flags & kFlagHeaderCrc) != 0;
    uint32_t crc = checked ? crc32_update(0, fixed, sizeof fixed) : 0;
    // Takes one byte into the header CRC; false at the end or a failed read.
    int c = 0;
    auto take = [&] {
        c = input_next_byte(in);
        if (c < 0)
            return false;
        const unsigned char b = static_cast<unsigned char>(c);
        if (checked)
            crc = crc32_update(crc, &b, 1);
        return true;
    };
    auto failed = [&] { return c == kEnd ? Result::cut_short : Result::read_failed; };
    if (flags & kFlagExtra) {
        if (!take())
            return failed();
        size_t extra = static_cast<size_t>(c);
        if (!take())
            return failed();
        extra |= static_cast<size_t>(c) << 8;
        for (size_t i = 0; i < extra; ++i)
            if (!take())
                return failed();
    }
    for (unsigned text_flag : {kFlagName, kFlagComment}) {
        if (!(flags & text_flag))
            continue;
        do {
            if (!take())
                return failed();
        } while (c != 0);
    }
    if (checked) {
        const int lo = input_next_byte(in);
        const int hi = lo < 0 ? lo : input_next_byte(in);
        if (hi < 0)
            return hi == kEnd ? Result::cut_short : Result::read_failed;
        if (static_cast<uint32_t>(lo | hi << 8) != (crc & 0xFFFF))
            return Result::bad_data;
    }
    return Result::ok;
}

// Inflates the deflate data of the member whose header has been read and
// checks its trailer.  The engine's output is zlib's, up to a fault too,
// so what it gives goes to the target as it comes.
Result inflate_member(Reader* r)
{
    Input& in = r->in;
    Output& out = r->out;
    if (!inflate_start(&r->stream, r->engine))
        return Result::no_memory;
    uint64_t size = 0;
    for (;;) {
        const Result room = make_room(&out);
        if (room != Result::ok)
            return room;
        if (in.pos == in.end && input_refill(&in) < 0)
            return Result::read_failed;
        size_t used, made;
        const Step step = inflate_step(&r->stream, in.buf + in.pos, in.end - in.pos, &used,
                                       out.buf + out.filled, kOutput - out.filled, &made);
        in.pos += used;
        out.filled += made;
        size += made;
        if (step == Step::fault)
            return Result::bad_data;
        if (step == Step::end)
            break;
        if (used == 0 && made == 0)  // no progress: the data end early
            return in.pos == in.end && in.at_end ? Result::cut_short : Result::bad_data;
    }
    if (!input_give_back(&in, inflate_read_ahead(r->stream)))
        return Result::read_failed;
    unsigned char trailer[kTrailerSize];
    for (unsigned char& b : trailer) {
        const int c = input_next_byte(&in);
        if (c < 0)
            return c == kEnd ? Result::cut_short : Result::read_failed;
        b = static_cast<unsigned char>(c);
    }
    if (get_le32(trailer) != inflate_crc(r->stream) ||
        get_le32(trailer + kCrcSize) != static_cast<uint32_t>(size))
        return Result::bad_data;
    return Result::ok;
}

// Copies a source that is not gzip data.
Result copy_plain(Reader* r)
{
    Input& in = r->in;
    Output& out = r->out;
    for (;;) {
        const Result room = make_room(&out);
        if (room != Result::ok)
            return room;
        if (in.pos == in.end) {
            const ssize_t got = input_refill(&in);
            if (got <= 0)
                return got == 0 ? Result::ok : Result::read_failed;
        }
        const size_t n = std::min(in.end - in.pos, kOutput - out.filled);
        std::memcpy(out.buf + out.filled, in.buf + in.pos, n);
        in.pos += n;
        out.filled += n;
    }
}

// After the last member: Result::ok for nothing or zero bytes to the end,
// bad_data for any other byte.
Result zeros_to_end(Input* in)
{
    for (;;) {
        if (!std::all_of(in->buf + in->pos, in->buf + in->end,
                         [](unsigned char c) { return c == 0; }))
            return Result::bad_data;
        in->pos = in->end;
        const ssize_t got = input_refill(in);
        if (got <= 0)
            return got == 0 ? Result::ok : Result::read_failed;
    }
}

bool is_magic(const Input& in)
{
    return in.end - in.pos >= 2 && in.buf[in.pos] == kMagic1 && in.buf[in.pos + 1] == kMagic2;
}

// The members one after another, and what follows them; `*after` is set
// once all members are in.
Result read_members(Reader* r, bool* after)
{
    for (;;) {
        Result result = read_header(&r->in);
        if (result == Result::ok)
            result = inflate_member(r);
        if (result != Result::ok)
            return result;
        *after = true;
        if (!input_have(&r->in, 2))
            return Result::read_failed;
        if (!is_magic(r->in))
            return zeros_to_end(&r->in);
        *after = false;
    }
}

Status outcome_of(Result result)
{
    switch (result) {
    case Result::ok:
        return Status::ok;
    case Result::target_failed:
    case Result::no_memory:
        return Status::target;
    default:
        return Status::source;
    }
}

// The source's and the output's buffers are kept memory (zalloc.h): taken
// from the heap on every call, blocks this large went back to the system
// at the end of it, and the next call faulted them in again (a 64 KiB file
// took 1.7 times zlib's time).
struct KeptFree {
    void operator()(unsigned char* p) const { keep_free(Z_NULL, p); }
};
using KeptBlock = std::unique_ptr<unsigned char, KeptFree>;

KeptBlock kept_block(size_t size)
{
    return KeptBlock(static_cast<unsigned char*>(keep_alloc(Z_NULL, 1, static_cast<uInt>(size))));
}

}  // namespace

Status gunzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                    size_t block, Engine engine)
{
    const KeptBlock in_buf = kept_block(kInputSize);
    const KeptBlock out_buf = kept_block(kOutput);
    if (!in_buf || !out_buf)
        return Status::target;
    Reader r;
    r.in.fd = source->get();
    r.in.buf = in_buf.get();
    r.out.name = target_name;
    r.out.source = &info;
    r.out.buf = out_buf.get();
    r.out.block = block;
    r.engine = engine;

    bool after = false;  // all members are in: junk behind them keeps them all
    Result result;
    if (!input_have(&r.in, 2))
        result = Result::read_failed;
    else if (is_magic(r.in))
        result = read_members(&r, &after);
    else
        result = copy_plain(&r);

    // After a failure of the target what was written stays; after one of
    // the source the full blocks decoded before it are written, and where
    // there is none the target is left as it was.
    bool settled = true;
    if (result == Result::ok || after)
        settled = output_open(&r.out) && output_write(&r.out, r.out.filled);
    else if (result != Result::target_failed && result != Result::no_memory)
        settled = output_write(&r.out, r.out.filled / block * block);
    Status outcome = outcome_of(result);
    if (!settled)
        outcome = Status::target;
    // The plain target is closed first, then the source.  A target that
    // failed goes where the call made it, as with the writers: left, a cut
    // plain file would pass for the whole data.
    if (r.out.fd.valid() &&
        !finish_target(&r.out.fd, target_name, r.out.made, outcome == Status::target))
        outcome = Status::target;
    source->close();
    return outcome;
}

}  // namespace rexxgz
