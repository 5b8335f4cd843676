// Compiled with ooRexx's oorexxapi.h alone (see oorexx_api.h).
#include "oorexx_api.h"

#include <oorexxapi.h>

#include <cstddef>

namespace oorexx_api {

// #expr keeps the argument as written, before macro expansion, so FACT(ROUTINE_CLASSIC_STYLE) is
// named by the constant and not by its value. The test compares these names as text.
#define FACT(expr) Fact{#expr, static_cast<long long>(expr)}

std::vector<Fact> facts()
{
    // our_facts() in the test lists the same entries in this order; a row added or moved here has
    // to be added or moved there too.
    return {
        FACT(sizeof(RexxRoutineEntry)),
        FACT(offsetof(RexxRoutineEntry, style)),
        FACT(offsetof(RexxRoutineEntry, reserved1)),
        FACT(offsetof(RexxRoutineEntry, name)),
        FACT(offsetof(RexxRoutineEntry, entryPoint)),
        FACT(offsetof(RexxRoutineEntry, reserved2)),
        FACT(offsetof(RexxRoutineEntry, reserved3)),
        FACT(sizeof(RexxPackageEntry)),
        FACT(offsetof(RexxPackageEntry, size)),
        FACT(offsetof(RexxPackageEntry, apiVersion)),
        FACT(offsetof(RexxPackageEntry, requiredVersion)),
        FACT(offsetof(RexxPackageEntry, packageName)),
        FACT(offsetof(RexxPackageEntry, packageVersion)),
        FACT(offsetof(RexxPackageEntry, loader)),
        FACT(offsetof(RexxPackageEntry, unloader)),
        FACT(offsetof(RexxPackageEntry, routines)),
        FACT(offsetof(RexxPackageEntry, methods)),
        FACT(ROUTINE_CLASSIC_STYLE),
        FACT(REXX_PACKAGE_API_NO),
        FACT(REXX_INTERPRETER_4_0_0),
    };
}

Package read_package(void* get_package)
{
    // The type through which ooRexx calls it (LibraryPackage.hpp).
    typedef RexxPackageEntry*(RexxEntry * PACKAGE_LOADER)();
    // The symbol comes as void* and has to be cast to its function type before the call. Both
    // get_package and the table it returns must be non-null, as they are used directly.
    const RexxPackageEntry* p = reinterpret_cast<PACKAGE_LOADER>(get_package)();
    Package package{p->size, p->apiVersion, p->requiredVersion,
                    p->packageName ? p->packageName : "",
                    p->loader != nullptr, p->unloader != nullptr, p->methods != nullptr, {}};
    // The loop needs no row count: style 0 ends the table, and a null table gives no routines.
    for (const RexxRoutineEntry* r = p->routines; r && r->style != 0; ++r)
        package.routines.push_back({r->style, r->name ? r->name : "", r->entryPoint});
    return package;
}

int classic_style() { return ROUTINE_CLASSIC_STYLE; }
int package_api() { return REXX_PACKAGE_API_NO; }
int current_interpreter() { return REXX_CURRENT_INTERPRETER_VERSION; }

}  // namespace oorexx_api
