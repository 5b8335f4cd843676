// The library's exports, each named once: the export name, its ordinal and
// the name under which REXX programs call it.
//
// frame.h declares the entry points from these rows and oorexx_package.cpp
// lists them for ooRexx; the build writes the linker's export lists from
// them (kovalt.map and kovalt.def in the build folder, where RexxGetPackage
// follows the six at ordinal 7) and hands the names to the export checks.
// The build reads the rows as text: one row a line, in ordinal order from 1.
// The registration order is not this one: frame.cpp keeps it.
#pragma once

#define KOVALT_EXPORTS(X)                      \
    X(KVTLOADFUNCS, 1, "kvtLoadFuncs")         \
    X(KVTDEFLATEFILE, 2, "kvtDeflateFile")     \
    X(KVTINFLATEFILE, 3, "kvtInflateFile")     \
    X(KVTUNLOADFUNCS, 4, "kvtUnloadFuncs")     \
    X(KVTDEFLATESTRING, 5, "kvtDeflateString") \
    X(KVTINFLATESTRING, 6, "kvtInflateString")
