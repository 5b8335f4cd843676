#include "gunzip_file.h"

#include "gunzip/input.h"
#include "gunzip/output.h"
#include "gzip_format.h"
#include "holders.h"
#include "zalloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace rexxgz {

namespace {

// The source's and the output's buffers are kept memory (zalloc.h), so
// that a call on a small file does not fault fresh pages in.
struct KeptFree {
    void operator()(unsigned char* p) const { keep_free(Z_NULL, p); }
};
using KeptBlock = std::unique_ptr<unsigned char, KeptFree>;

KeptBlock kept_block(size_t size)
{
    return KeptBlock(static_cast<unsigned char*>(keep_alloc(Z_NULL, 1, static_cast<uInt>(size))));
}

enum class Result { ok, bad_data, cut_short, read_failed, target_failed, no_memory, redo };

// A member kept in the spool is tried on a fast engine while it gives at
// most this much: past that zlib decodes it again from its start, and the
// longer the try, the more of the fast engine's work is lost.
constexpr uint64_t kSpooledOutput = uint64_t{16} << 20;

// True when the try of a spooled member that has given `size` bytes must
// stop before the next piece is read.
bool spool_bound_reached(const Input& in, uint64_t size)
{
    return input_spool_full(in) || (in.spool.recording && size > kSpooledOutput);
}

// A member being decoded: where its deflate data begin in the source and
// its output in the whole output.
struct Member {
    int64_t in_start = 0;
    uint64_t out_start = 0;
};

struct Reader {
    Input in;
    Output out;
    InflateStream stream;
    Engine engine = Engine::zlib;  // the one each new member is tried on
    uint64_t read_again_from = 0;  // output before the member read again
    bool rereadable = false;       // the source can be read again by offset
    bool may_cut_back = false;     // the target, as far as its name tells
    HeapBlock spool;               // kSpool bytes, once a member is spooled
};

// True when zlib decodes the raw deflate data at `offset` of the source
// into at least `size` bytes, equal to `expect`: the target may then be
// opened on what a fast engine gave, since zlib too gives a full block.
bool zlib_agrees(const Input& source, int64_t offset, const unsigned char* expect, size_t size)
{
    InflateStream z;
    if (!inflate_start(&z, Engine::zlib))
        return false;
    unsigned char in[16384], out[16384];
    while (size > 0) {
        const ssize_t got = input_read_at(source, in, sizeof in, offset);
        if (got <= 0)
            return false;
        offset += got;
        size_t at = 0;
        while (at < static_cast<size_t>(got) && size > 0) {
            size_t used, made;
            const Step step = inflate_step(&z, in + at, static_cast<size_t>(got) - at, &used, out,
                                           std::min(size, sizeof out), &made);
            if (std::memcmp(out, expect, made) != 0 || step == Step::fault ||
                (step == Step::end && made < size))
                return false;
            at += used;
            expect += made;
            size -= made;
        }
    }
    return true;
}

// True while a member is being read a second time and not all of what its
// first reading read has been compared yet.
bool second_reading_pending(const Input& in) { return in.tally.on && in.tally.limited; }

// Compares the rest of what the first reading read with the source as it
// is now, read aside (the reading itself goes on from where it stands);
// false when a read fails.
bool compare_rest(Input* in)
{
    Tally& t = in->tally;
    unsigned char piece[16384];
    while (second_reading_pending(*in)) {
        const ssize_t got = read_at(in->fd, piece, sizeof piece, t.high);
        if (got < 0)
            return false;
        if (got == 0) {
            t.differs = true;  // shorter than at the first reading
            t.on = false;
            break;
        }
        tally_read(&t, piece, t.high, static_cast<size_t>(got));
    }
    return true;
}

// Writes out what is held where a full block of it is ready: the whole
// buffer once full, and the first full block as soon as there is one.  The
// target is opened on the first; what a fast engine gave is first confirmed
// by zlib, and it goes on only on a target that can be cut back.  While a
// second reading is pending nothing goes to a target that cannot be cut
// back, or is yet to be opened, before the source is known to be as it was:
// no write ever has to be undone there.
Result make_room(Reader* r, const Member& m)
{
    Output& out = r->out;
    if (out.filled < (out.fd.valid() ? kOutput : out.block))
        return Result::ok;
    if (second_reading_pending(r->in) && !(out.fd.valid() && output_cuttable(out))) {
        if (!compare_rest(&r->in))
            return Result::read_failed;
        if (r->in.tally.differs)
            return Result::bad_data;
    }
    if (out.fd.valid())
        return output_write(&out, out.filled) ? Result::ok : Result::target_failed;
    const bool fast = r->stream.engine != Engine::zlib;
    const size_t before = static_cast<size_t>(m.out_start);  // nothing written yet
    if (fast && !zlib_agrees(r->in, m.in_start, out.buf + before, out.filled - before))
        return Result::redo;
    if (!output_open(&out))
        return Result::target_failed;
    if (fast && !output_cuttable(out))
        return Result::redo;
    return output_write(&out, out.filled / out.block * out.block) ? Result::ok
                                                                : Result::target_failed;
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
    uint32_t crc = crc32_update(0, fixed, sizeof fixed);
    // Takes one byte into the header CRC; false at the end or a failed read.
    int c = 0;
    auto take = [&] {
        c = input_next_byte(in);
        if (c < 0)
            return false;
        const unsigned char b = static_cast<unsigned char>(c);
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
    if (flags & kFlagHeaderCrc) {
        const int lo = input_next_byte(in);
        const int hi = lo < 0 ? lo : input_next_byte(in);
        if (hi < 0)
            return hi == kEnd ? Result::cut_short : Result::read_failed;
        if (static_cast<uint32_t>(lo | hi << 8) != (crc & 0xFFFF))
            return Result::bad_data;
    }
    return Result::ok;
}

// Inflates the deflate data of member `m` on `engine` and checks its
// trailer.
Result inflate_member(Reader* r, const Member& m, Engine engine)
{
    Input& in = r->in;
    Output& out = r->out;
    if (!inflate_start(&r->stream, engine))
        return Result::no_memory;
    uint64_t size = 0;
    for (;;) {
        const Result room = make_room(r, m);
        if (room != Result::ok)
            return room;
        if (in.pos == in.end) {
            if (spool_bound_reached(in, size))
                return Result::redo;
            if (input_refill(&in) < 0)
                return Result::read_failed;
        }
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

// Sets reader and target back to the start of member `m`, for zlib to
// decode it again.  Where its data are still in the source's buffer or in
// the spool they are decoded from there; otherwise the source is read
// again, and the second reading is checked against the first.
Result rewind(Reader* r, const Member& m)
{
    Output& out = r->out;
    if (out.written <= m.out_start) {
        out.filled = static_cast<size_t>(m.out_start - out.written);
    } else {
        // Written only where the fast engine ran on, which it does only
        // on a target the call made or the null device.
        if (!output_cut_back(&out, m.out_start))
            return Result::target_failed;
    }
    r->read_again_from = m.out_start;
    Input& in = r->in;
    const int64_t held_from = in.offset - static_cast<int64_t>(in.end);
    if (m.in_start >= held_from) {
        in.pos = static_cast<size_t>(m.in_start - held_from);
        in.tally.on = false;
        return Result::ok;
    }
    if (input_spooled(in, m.in_start)) {
        in.tally.on = false;
        return input_seek(&in, m.in_start) ? Result::ok : Result::read_failed;
    }
    Tally& t = in.tally;
    t = Tally{t.high > m.in_start, true, m.in_start, t.high, 0, t.crc, false};
    return input_seek(&in, m.in_start) ? Result::ok : Result::read_failed;
}

// Readies member `m` for a fast engine, which must be able to go back to
// the member's start: the target may be cut back (a pipe or another device
// gets zlib's verdict on every member, however short), and a source that
// cannot be read again keeps the member's bytes in the spool.  False where
// that cannot be: zlib decodes the member then.
bool ready_fast(Reader* r, const Member& m)
{
    Input& in = r->in;
    if (!(r->out.fd.valid() ? output_cuttable(r->out) : r->may_cut_back))
        return false;
    if (!r->rereadable && !r->spool) {
        r->spool.reset(static_cast<unsigned char*>(std::malloc(kSpool)));
        if (!r->spool)
            return false;
        in.spool.data = r->spool.get();
    }
    if (!r->rereadable) {
        input_record(&in);
    } else {
        in.tally = Tally{true, false, m.in_start};
        tally_read(&in.tally, in.buf + in.pos, m.in_start, in.end - in.pos);
    }
    return true;
}

// Decodes the member whose header has been read: on the preferred engine
// where it may, and again on zlib where that fails.  A fast result counts
// only where the trailer can vouch for it: a member that gives less than a
// block (an empty one's CRC-32 and ISIZE are 0, as any eight zero bytes
// are) is decided by zlib, which costs nothing at that size, and the next
// member is tried on the fast engine again.
Result decode_member(Reader* r, Member* m)
{
    Input& in = r->in;
    m->in_start = input_position(in);
    m->out_start = output_total(r->out);
    const bool fast =
        r->engine != Engine::zlib && !second_reading_pending(in) && ready_fast(r, *m);
    Result result = inflate_member(r, *m, fast ? r->engine : Engine::zlib);
    if (fast) {
        in.tally.on = false;
        in.spool.recording = false;
    }
    const bool short_member =
        result == Result::ok && output_total(r->out) - m->out_start < r->out.block;
    // Anything else zlib decides, a read that fails included: it fails
    // zlib's reading too where it lasts.
    if (!fast || (result == Result::ok && !short_member) || result == Result::target_failed ||
        result == Result::no_memory)
        return result;
    if (!short_member)
        r->engine = Engine::zlib;
    const Result back = rewind(r, *m);
    return back == Result::ok ? inflate_member(r, *m, Engine::zlib) : back;
}

// Copies a source that is not gzip data.
Result copy_plain(Reader* r)
{
    const Member whole;
    for (;;) {
        const Result room = make_room(r, whole);
        if (room != Result::ok)
            return room;
        if (r->in.pos == r->in.end) {
            const ssize_t got = input_refill(&r->in);
            if (got <= 0)
                return got == 0 ? Result::ok : Result::read_failed;
        }
        const size_t n = std::min(r->in.end - r->in.pos, kOutput - r->out.filled);
        std::memcpy(r->out.buf + r->out.filled, r->in.buf + r->in.pos, n);
        r->in.pos += n;
        r->out.filled += n;
    }
}

// After the last member: Result::ok for nothing or zero bytes to the end,
// bad_data for any other byte.
Result zeros_to_end(Input* in)
{
    for (;;) {
        if (!std::all_of(in->buf + in->pos, in->buf + in->end, [](unsigned char c) { return c == 0; }))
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
        Member m;
        Result result = read_header(&r->in);
        if (result == Result::ok)
            result = decode_member(r, &m);
        if (result != Result::ok)
            return result;
        if (r->in.tally.differs)
            return Result::bad_data;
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

}  // namespace

Status gunzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                    size_t block, Engine engine)
{
    const KeptBlock in_buf = kept_block(kPiece);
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
    r.rereadable = info.rereadable;
    // Told for sure once the target is open, and before that as far as its
    // name tells.
    r.may_cut_back = may_cut_back_target(target_name);

    bool after = false;  // all members are in: junk behind them keeps them all
    Result result;
    if (!input_have(&r.in, 2))
        result = Result::read_failed;
    else if (is_magic(r.in))
        result = read_members(&r, &after);
    else
        result = copy_plain(&r);

    // After a failure of the target what was written stays.
    bool settled = true;
    if (result != Result::target_failed && result != Result::no_memory) {
        // Where a member is being read a second time, the rest of what its
        // first reading read is compared too, so that a source changed
        // since is told from one damaged the same way twice.
        if (!compare_rest(&r.in))
            r.in.tally.differs = true;
        if (r.in.tally.differs) {
            // The source changed: of what was read twice, nothing counts.
            result = Result::bad_data;
            settled = output_settle(&r.out, r.read_again_from, false);
        } else if (result == Result::ok || after) {
            settled = output_open(&r.out) && output_settle(&r.out, output_total(r.out), true);
        } else {
            settled = output_settle(&r.out, output_total(r.out), false);
        }
    }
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
