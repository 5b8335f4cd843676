/*
 * Slides a buffer window over a descriptor: takers advance pos, and a refill moves what is kept to
 * the front and reads behind it.
 */
#include "gunzip/input.h"

#include <algorithm>
#include <cstring>

namespace rexxgz {

ssize_t input_refill(Input* in)
{
    if (in->at_end)
        return 0;
    // With pos 1000 and end 1010, from is 936: 74 bytes move, pos becomes 64 and end 74.
    const size_t from = in->pos - std::min(in->pos, kBehind);
    std::memmove(in->buf, in->buf + from, in->end - from);
    in->pos -= from;
    in->end -= from;
    const ssize_t got = read_some(in->fd, in->buf + in->end, kInputSize - in->end);
    if (got <= 0) {
        in->at_end = got == 0;
        return got;
    }
    in->end += static_cast<size_t>(got);
    return got;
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
        // The end of the source counts as success, so callers must still check end - pos.
        if (got <= 0)
            return got == 0;
    }
    return true;
}

bool input_give_back(Input* in, size_t ahead)
{
    if (ahead > in->pos)
        return false;
    in->pos -= ahead;
    return true;
}

}  // namespace rexxgz
