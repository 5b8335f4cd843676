/*
 * Writes gathered bytes, opening the target on the first write that has any.
 */
#include "gunzip/output.h"

namespace rexxgz {

bool output_open(Output* out)
{
    return out->fd.valid() || open_target(out->name, *out->source, &out->fd, &out->made);
}

bool output_write(Output* out, size_t size)
{
    // A size of 0 neither opens the target nor resets filled.
    if (size == 0)
        return true;
    if (!output_open(out) || !write_all(out->fd.get(), out->buf, size))
        return false;
    out->filled = 0;
    return true;
}

}  // namespace rexxgz
