#include "gunzip/input.h"

#include "inflate_stream.h"

#include <algorithm>
#include <cstring>

namespace rexxgz {

namespace {

// The offset just past what the spool holds.
int64_t spool_end(const Spool& s) { return s.start + static_cast<int64_t>(s.size); }

}  // namespace

void tally_read(Tally* t, const unsigned char* data, int64_t at, size_t size)
{
    if (!t->on)
        return;
    const int64_t from = std::max(at, t->high);
    int64_t to = at + static_cast<int64_t>(size);
    if (t->limited)
        to = std::min(to, t->until);
    if (to > from) {
        t->crc = crc32_update(t->crc, data + (from - at), static_cast<size_t>(to - from));
        t->high = to;
    }
    if (t->limited && t->high >= t->until) {
        t->differs = t->crc != t->want;
        t->on = false;
    }
}

ssize_t input_refill(Input* in)
{
    if (in->at_end)
        return 0;
    const size_t keep = in->end - in->pos;
    std::memmove(in->buf, in->buf + in->pos, keep);
    in->pos = 0;
    in->end = keep;
    Spool& s = in->spool;
    ssize_t got;
    if (input_spooled(*in, in->offset)) {
        got = static_cast<ssize_t>(std::min<int64_t>(static_cast<int64_t>(kPiece - keep),
                                                     spool_end(s) - in->offset));
        std::memcpy(in->buf + keep, s.data + (in->offset - s.start), static_cast<size_t>(got));
    } else {
        // The spool is full only where the reading stopped asking for
        // more (input_spool_full); a trailer's piece still fits.
        const size_t room = s.recording ? std::min(kPiece - keep, kSpool - s.size) : kPiece - keep;
        got = read_some(in->fd, in->buf + keep, room);
        if (got <= 0) {
            in->at_end = got == 0;
            return got;
        }
        if (s.recording) {
            std::memcpy(s.data + s.size, in->buf + keep, static_cast<size_t>(got));
            s.size += static_cast<size_t>(got);
        } else {
            s.size = 0;  // the source has gone past what was kept
        }
    }
    tally_read(&in->tally, in->buf + keep, in->offset, static_cast<size_t>(got));
    in->offset += got;
    in->end += static_cast<size_t>(got);
    return got;
}

bool input_seek(Input* in, int64_t offset)
{
    // The source itself stands at the spool's end.
    const bool spooled =
        input_spooled(*in, offset) || (in->spool.size > 0 && offset == spool_end(in->spool));
    if (!spooled && !set_position(in->fd, offset))
        return false;
    in->pos = in->end = 0;
    in->offset = offset;
    in->at_end = false;
    return true;
}

ssize_t input_read_at(const Input& in, unsigned char* buf, size_t size, int64_t offset)
{
    if (!input_spooled(in, offset))
        return read_at(in.fd, buf, size, offset);
    const Spool& s = in.spool;
    const size_t at = static_cast<size_t>(offset - s.start);
    const size_t n = std::min(size, s.size - at);
    std::memcpy(buf, s.data + at, n);
    return static_cast<ssize_t>(n);
}

bool input_spooled(const Input& in, int64_t offset)
{
    const Spool& s = in.spool;
    return s.size > 0 && offset >= s.start && offset < spool_end(s);
}

void input_record(Input* in)
{
    Spool& s = in->spool;
    const int64_t from = input_position(*in);
    if (input_spooled(*in, from)) {
        // Still giving back what an earlier member kept: keep what follows.
        const size_t drop = static_cast<size_t>(from - s.start);
        std::memmove(s.data, s.data + drop, s.size - drop);
        s.size -= drop;
    } else {
        s.size = in->end - in->pos;
        std::memcpy(s.data, in->buf + in->pos, s.size);
    }
    s.start = from;
    s.recording = true;
}

int input_next_byte(Input* in)
{
    if (in->pos == in->end) {
        const ssize_t got = input_refill(in);
        if (got <= 0)
            return got == 0 ? kEnd : kReadFailed;
    }
    return in->buf[in->pos++];
}

bool input_have(Input* in, size_t want)
{
    while (in->end - in->pos < want) {
        const ssize_t got = input_refill(in);
        if (got <= 0)
            return got == 0;
    }
    return true;
}

bool input_give_back(Input* in, size_t ahead)
{
    if (ahead <= in->pos) {
        in->pos -= ahead;
        return true;
    }
    return input_seek(in, input_position(*in) - static_cast<int64_t>(ahead));
}

}  // namespace rexxgz
