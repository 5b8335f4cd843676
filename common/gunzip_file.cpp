#include "gunzip_file.h"

#include "file.h"
#include "gzip_format.h"
#include "trailing_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace rexxgz {

namespace {

// The reading side of one call.
//
// gzread inflates straight into the caller's buffer when asked for at least
// twice zlib's buffer size (`direct` below), and otherwise into its own
// output buffer of that size, where it stops at the end of a member.  With
// zlib's buffer just under half a block, every full block is inflated in
// place: a fault costs the block it strikes and no other.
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
    bool seekable;        // a regular file: it can be read again with pread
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

}  // namespace

Outcome gunzip_file(Descriptor* source, const struct stat& info, const char* target_name,
                    unsigned char* block, size_t size)
{
    // zlib's buffer: `direct` is then a block less 2 bytes.
    const unsigned buffer = static_cast<unsigned>(size / 2 - 1);
    Source s{nullptr, source->get(), 2 * size_t{buffer}, S_ISREG(info.st_mode), false, 0, 0, 0, false};
    unsigned char isize[4];
    if (s.seekable && info.st_size >= static_cast<off_t>(kMinMemberSize) &&
        read_at(s.fd, isize, sizeof isize, info.st_size - 4) == 4) {
        s.guess = true;
        s.last_isize = get_le32(isize);
    }
    GzFile gz(gzdopen(s.fd, "rb"));
    if (!gz)
        return Outcome::source;
    source->release();  // gzclose closes it now
    s.gz = gz.get();
    gzbuffer(s.gz, buffer);

    // The first block, or all of the data when they are shorter.
    size_t filled = 0;
    int got;
    do
        got = read_piece(s, block + filled, size - filled);
    while (got > 0 && (filled += static_cast<size_t>(got)) < size);
    if (got < 0)
        return Outcome::source;
    End end = End::whole;
    if (filled < size) {
        unsigned char scratch[4096];
        end = end_of_data(s, scratch, sizeof scratch);
        if (end == End::cut_short)
            return Outcome::source;
    }

    Descriptor target;
    if (!open_target(target_name, info, &target))
        return Outcome::target;
    Outcome outcome = write_all(target.get(), block, filled) ? Outcome::ok : Outcome::target;
    if (outcome == Outcome::ok && filled == size) {
        while ((got = read_piece(s, block, size)) > 0) {
            if (!write_all(target.get(), block, static_cast<size_t>(got))) {
                outcome = Outcome::target;
                break;
            }
        }
        if (got < 0)
            outcome = Outcome::source;
        else if (got == 0)
            end = end_of_data(s, block, size);
    }
    if (outcome == Outcome::ok && end != End::whole)
        outcome = Outcome::source;
    // The plain target is closed first, then the stream.
    if (!target.close() && outcome == Outcome::ok)
        outcome = Outcome::target;
    if (gz.close() != Z_OK && outcome == Outcome::ok)
        outcome = Outcome::source;
    return outcome;
}

}  // namespace rexxgz
