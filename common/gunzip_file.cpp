#include "gunzip_file.h"

#include "file.h"
#include "gzip_format.h"
#include "trailing_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace rexxgz {

namespace {

// Pieces of a regular file: reads of 16 KiB from the file, more than plain
// zlib's 8 KiB, with little memory to set up.
constexpr size_t kPiece = 32768;

// The reading side of one call.
//
// gzread inflates straight into the caller's buffer when asked for at least
// twice zlib's buffer size (`direct` below), and otherwise into its own
// output buffer of that size, where it stops at the end of a member; a read
// that fails hands over nothing of what it decoded.  So a regular file is
// read in pieces of kPiece bytes, and after a fault it is read again from
// the start block by block, with zlib's buffer just under half a block, so
// that every full block before the fault is inflated in place and kept.  A
// pipe or device, which cannot be read again, is read block by block at once.
//
// The end of the last member is where trailing bytes begin, but gzread
// passes over them inside the same call.  So the reads are cut to reach the
// length that the file's last four bytes give (the ISIZE of a file that ends
// with its member) with a read shorter than `direct`: zlib then stops at the
// member's end, and gzoffset tells where that is.  Where the guess fails,
// the members are walked again at the end (trailing_bytes.h).
struct Source {
    gzFile gz;
    int fd;
    size_t direct;        // twice zlib's buffer size
    bool seekable;        // a regular file: it can be read again
    bool guess;           // last_isize holds the file's last four bytes
    uint32_t last_isize;
    uint64_t position;    // bytes handed out so far
    size_t drain;         // bytes a cut read left in zlib's buffer
    bool clean_end;       // the data ended with nothing but zeros after them
};

// How many of `room` bytes to ask for; `cut` is set for the read that ends
// at the guessed length.  Every other read asks for `direct` bytes or more.
size_t request(const Source& s, size_t room, bool* cut)
{
    *cut = false;
    if (s.drain > 0)
        return std::min(room, s.drain);
    const size_t to_end = s.guess ? static_cast<uint32_t>(s.last_isize - s.position) : 0;
    if (to_end == 0 || to_end > room + s.direct)
        return room;
    if (to_end < s.direct) {
        *cut = true;
        return to_end;
    }
    // Leave a last piece of 1 byte, never one of `direct` bytes, which zlib
    // would inflate to its buffer's end without seeing the member's.
    if (to_end <= room)
        return to_end == s.direct ? to_end : to_end - 1;
    return to_end - room == s.direct ? room - 1 : room;
}

// Reads up to `room` bytes into `at`: the count, 0 at the end, -1 on a fault.
int read_piece(Source& s, unsigned char* at, size_t room)
{
    bool cut;
    const size_t want = request(s, room, &cut);
    const int got = gzread(s.gz, at, static_cast<unsigned>(want));
    if (got <= 0)
        return got;
    s.position += static_cast<unsigned>(got);
    s.drain -= std::min(s.drain, static_cast<size_t>(got));
    s.clean_end = false;
    if (cut && static_cast<size_t>(got) == want) {
        // zlib filled its own buffer, or stopped at the end of the member;
        // the reads after this one empty that buffer first.
        s.drain = s.direct - want;
        unsigned char scratch[512];
        const z_off_t at_end = gzoffset(s.gz);
        s.clean_end = at_end >= 0 && zeros_from(s.fd, at_end, scratch, sizeof scratch);
    }
    return got;
}

enum class End { whole, cut_short, trailing_bytes };

// How the data ended, once gzread has given 0; `scratch` is free to use.
End end_of_data(Source& s, unsigned char* scratch, size_t size)
{
    int err = Z_OK;
    gzerror(s.gz, &err);
    if (err == Z_BUF_ERROR)
        return End::cut_short;  // the file ended inside a member
    if (gzdirect(s.gz) || s.clean_end)
        return End::whole;
    const bool clean = s.seekable ? members_end_clean(s.fd, scratch, size)
                                  : zeros_from(s.fd, -1, scratch, size);
    return clean ? End::whole : End::trailing_bytes;
}

// zlib's buffer size for reads of `piece` bytes: just under half, so that
// they are inflated in place.
unsigned buffer_for(size_t piece) { return static_cast<unsigned>(piece / 2 - 1); }

// Reads the source again from its start, block by block, and writes to the
// target what lies from `written` on, up to the fault (or `stop`, where the
// first reading failed).  `*target` is opened on the first full block.
Outcome salvage(int fd, const FileIdentity& info, const char* target_name, Descriptor* target,
                uint64_t written, uint64_t stop, unsigned char* block, size_t size)
{
    Descriptor again;
    if (!duplicate_at_start(fd, &again))
        return Outcome::source;
    GzFile gz(gzdopen(again.get(), "rb"));
    if (!gz)
        return Outcome::source;
    again.release();
    gzbuffer(gz.get(), buffer_for(size));
    uint64_t position = 0;
    int got;
    while (position < stop && (got = gzread(gz.get(), block, static_cast<unsigned>(size))) > 0) {
        const uint64_t end = position + static_cast<unsigned>(got);
        if (end > written) {
            if (!target->valid() && !open_target(target_name, info, target))
                return Outcome::target;
            const size_t skip = written > position ? static_cast<size_t>(written - position) : 0;
            if (!write_all(target->get(), block + skip, static_cast<size_t>(got) - skip))
                return Outcome::target;
            written = end;
        }
        position = end;
    }
    return Outcome::source;
}

}  // namespace

Outcome gunzip_file(Descriptor* source, const FileIdentity& info, const char* target_name,
                    unsigned char* block, size_t size)
{
    // A regular file read from its start is read in pieces of kPiece bytes, in
    // a buffer of their own where the blocks are smaller; anything else in blocks.
    const bool own = info.rereadable && size < kPiece;
    HeapBlock pieces(own ? static_cast<unsigned char*>(std::malloc(kPiece)) : nullptr);
    unsigned char* const buffer = pieces ? pieces.get() : block;
    const size_t room = pieces ? kPiece : size;
    const unsigned zlib_buffer = buffer_for(room);
    Source s{nullptr, source->get(), 2 * size_t{zlib_buffer}, info.rereadable, false,
             0, 0, 0, false};
    unsigned char isize[4];
    const int64_t length = s.seekable ? file_size(s.fd) : -1;
    if (length >= static_cast<int64_t>(kMinMemberSize) &&
        read_at(s.fd, isize, sizeof isize, length - 4) == 4) {
        s.guess = true;
        s.last_isize = get_le32(isize);
    }
    GzFile gz(gzdopen(s.fd, "rb"));
    if (!gz)
        return Outcome::source;
    source->release();  // gzclose closes it now
    s.gz = gz.get();
    gzbuffer(s.gz, zlib_buffer);

    // Pieces are gathered until a full block or the end is in hand: a source
    // that fails before leaves the target as it was.
    Descriptor target;
    uint64_t written = 0;
    size_t filled = 0;
    Outcome outcome = Outcome::ok;
    int got;
    while ((got = read_piece(s, buffer + filled, room - filled)) > 0) {
        filled += static_cast<size_t>(got);
        if (filled < size && !target.valid())
            continue;
        if (!target.valid() && !open_target(target_name, info, &target))
            return Outcome::target;
        if (!write_all(target.get(), buffer, filled)) {
            outcome = Outcome::target;
            break;
        }
        written += filled;
        filled = 0;
    }
    if (got < 0) {
        outcome = s.seekable ? salvage(s.fd, info, target_name, &target, written,
                                       s.position + room, block, size)
                             : Outcome::source;
    } else if (got == 0) {
        unsigned char scratch[4096];
        const End end = end_of_data(s, scratch, sizeof scratch);
        if (end == End::cut_short && !target.valid())
            return Outcome::source;
        if (!target.valid() && !open_target(target_name, info, &target))
            return Outcome::target;
        if (!write_all(target.get(), buffer, filled))
            outcome = Outcome::target;
        else if (end != End::whole)
            outcome = Outcome::source;
    }
    // The plain target is closed first, then the stream.
    if (target.valid() && !target.close() && outcome == Outcome::ok)
        outcome = Outcome::target;
    if (gz.close() != Z_OK && outcome == Outcome::ok)
        outcome = Outcome::source;
    return outcome;
}

}  // namespace rexxgz
