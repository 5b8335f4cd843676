// How both packages declare their entry points and open each call.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <cstddef>
#include <limits>

namespace rexxgz {

// What an entry point returns: the call is accepted, or it is incorrect and
// the interpreter raises error 40.
inline constexpr ULONG kAccepted = 0;
inline constexpr ULONG kIncorrectCall = 40;

// An argument the caller gave; an omitted one has no storage at all.
inline bool present(const RXSTRING& arg) { return arg.strptr != nullptr; }

// What becomes of the result before anything else is looked at: emptied, so
// that a refused call leaves it empty, or kept exactly as passed until the
// call is accepted.
enum class OnEntry { empty_result, keep_result };

// No upper bound on the argument count.
inline constexpr ULONG kAnyCount = std::numeric_limits<ULONG>::max();

// What an entry point accepts before it reads any argument: from `fewest`
// to `most` arguments, of which the first `required` (all there are, when
// fewer) must be present.
struct CallForm {
    ULONG fewest;
    ULONG most;
    ULONG required;
    OnEntry result;
};

// The opening of every entry point.  Stores in *room (unless room is null)
// the size of the buffer the interpreter supplied, 0 when it supplied none,
// and empties the result when `form` says so; then true when the call is
// accepted, false (an incorrect call) when argc is outside the form's range
// or a required argument is omitted.  Looks at no argument but its pointer.
inline bool begin_call(const CallForm& form, ULONG argc, const RXSTRING* argv,
                       PRXSTRING retstr, size_t* room)
{
    if (room)
        *room = retstr->strptr ? retstr->strlength : 0;
    if (form.result == OnEntry::empty_result)
        retstr->strlength = 0;
    if (argc < form.fewest || argc > form.most)
        return false;
    const ULONG required = argc < form.required ? argc : form.required;
    for (ULONG i = 0; i < required; ++i)
        if (!present(argv[i]))
            return false;
    return true;
}

}  // namespace rexxgz

// C names, visible from the library.  On Windows the module-definition file
// names the exports and their ordinals instead.
#if defined(_WIN32)
#define REXXGZ_EXPORT extern "C"
#else
#define REXXGZ_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The SAA external-function parameters.  Each entry point is written out as
// `REXXGZ_EXPORT ULONG APIENTRY NAME(REXXGZ_PARAMS)`, so that its name stands
// where grep and ctags look for it.  APIENTRY is the interpreter's calling
// convention: __stdcall on 32-bit Windows (the callee pops its 20 bytes of
// arguments) and the platform's own convention elsewhere.
#define REXXGZ_PARAMS                                                          \
    [[maybe_unused]] PCSZ function, ULONG argc, [[maybe_unused]] PRXSTRING argv, \
        [[maybe_unused]] PCSZ queue, PRXSTRING retstr
