// What ooRexx's own headers say of its package interface, handed to the
// test without those headers: oorexx_api.cpp is the one file compiled with
// ooRexx's oorexxapi.h, whose RXSTRING and the others clash with rexxsaa.h.
#pragma once

#include <string>
#include <vector>

namespace oorexx_api {

// A size, an offset or a constant, by its name in oorexxapi.h.
struct Fact {
    std::string name;
    long long value;
};

// Sizes and offsets of RexxRoutineEntry and RexxPackageEntry, and the
// constants a package entry uses.
std::vector<Fact> facts();

struct Routine {
    int style;
    std::string name;
    const void* entry;
};

// A package table as ooRexx reads it, through its own structures.
struct Package {
    int size;
    int api_version;
    int required_version;
    std::string name;
    bool has_loader, has_unloader, has_methods;
    std::vector<Routine> routines;  // up to the row whose style is 0
};

// Calls RexxGetPackage at `get_package` as ooRexx does and reads its table.
Package read_package(void* get_package);

// ROUTINE_CLASSIC_STYLE, REXX_PACKAGE_API_NO, REXX_CURRENT_INTERPRETER_VERSION.
int classic_style();
int package_api();
int current_interpreter();

}  // namespace oorexx_api
