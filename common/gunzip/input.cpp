#include "gunzip/input.h"

#include "inflate_stream.h"

#include <algorithm>
#include <cstring>

namespace rexxgz {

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
    const ssize_t got = read_some(in->fd, in->buf + keep, kPiece - keep);
    if (got <= 0) {
        in->at_end = got == 0;
        return got;
    }
    tally_read(&in->tally, in->buf + keep, in->offset, static_cast<size_t>(got));
    in->offset += got;
    in->end += static_cast<size_t>(got);
    return got;
}

bool input_seek(Input* in, int64_t offset)
{
    if (!set_position(in->fd, offset))
        return false;
    in->pos = in->end = 0;
    in->offset = offset;
    in->at_end = false;
    return true;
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
