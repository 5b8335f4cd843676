#include "gunzip/output.h"

#include <cstring>

namespace rexxgz {

bool output_open(Output* out)
{
    if (out->fd.valid())
        return true;
    if (!open_target(out->name, *out->source, &out->fd, &out->made))
        return false;
    out->discards = keeps_nothing(out->fd.get());
    return true;
}

bool output_write(Output* out, size_t size)
{
    if (size == 0)
        return true;
    if (!output_open(out) || !write_all(out->fd.get(), out->buf, size))
        return false;
    out->written += size;
    out->filled -= size;
    std::memmove(out->buf, out->buf + size, out->filled);
    return true;
}

bool output_cut_back(Output* out, uint64_t size)
{
    out->filled = 0;
    if (!output_cuttable(*out) ||
        (!out->discards && !set_position(out->fd.get(), static_cast<int64_t>(size))))
        return false;
    if (out->written > out->extent)
        out->extent = out->written;
    out->written = size;
    return true;
}

namespace {

// Cuts off what the file holds past the output, from before a cut back.
bool trim(Output* out)
{
    if (out->extent <= out->written)
        return true;
    out->extent = 0;
    return out->discards || cut_back(out->fd.get(), static_cast<int64_t>(out->written));
}

}  // namespace

bool output_settle(Output* out, uint64_t keep, bool whole)
{
    if (!whole)
        keep = keep / out->block * out->block;
    if (keep >= out->written)
        return output_write(out, static_cast<size_t>(keep - out->written)) && trim(out);
    // Never the case where nothing is written while a second reading is
    // pending: a target the call did not make keeps all it was given.
    if (!output_cuttable(*out)) {
        out->filled = 0;
        return true;
    }
    return output_cut_back(out, keep) && trim(out);
}

}  // namespace rexxgz
