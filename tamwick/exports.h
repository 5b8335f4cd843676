// The library's exports, each named once: the export name, its ordinal and
// the name under which REXX programs call it.
//
// frame.h declares the entry points from these rows and oorexx_package.cpp
// lists them for ooRexx; the build writes the linker's export lists from
// them (tamwick.map and tamwick.def in the build folder, where
// RexxGetPackage follows the six at ordinal 7) and hands the names to the
// export checks.  The build reads the rows as text: one row a line, in
// ordinal order from 1.  The loader registers four of them, in an order of
// its own that frame.cpp keeps.
#pragma once

#define TAMWICK_EXPORTS(X)                    \
    X(DETMWKFILE, 1, "DetmwkFile")            \
    X(TMWKSTRING, 2, "TmwkString")            \
    X(TMWKLOADFUNCS, 3, "TmwkLoadFuncs")      \
    X(TMWKFILE, 4, "TmwkFile")                \
    X(DETMWKSTRING, 5, "DetmwkString")        \
    X(TMWKUNLOADFUNCS, 6, "TmwkUnloadFuncs")
