// The inflate engines that the file reader may be told to run on, apart
// from the engines themselves (inflate_stream.h), which only common/ uses.
#pragma once

namespace rexxgz {

enum class Engine { zlib, isal };

// The engine the file readers prefer where they may: ISA-L when built in.
#if defined(REXXGZ_HAVE_ISAL)
constexpr Engine kFastEngine = Engine::isal;
#else
constexpr Engine kFastEngine = Engine::zlib;
#endif

}  // namespace rexxgz
