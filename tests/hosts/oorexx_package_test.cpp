// The ooRexx package entry of both libraries, checked against ooRexx's own
// headers: our declarations of its structures have ooRexx's sizes, offsets
// and constants, and RexxGetPackage, read through ooRexx's structures,
// lists the six functions of each package as classic routines, each at the
// address of its export.
#include "oorexx_api.h"
#include "oorexx_package.h"
#include "rexx_call.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>

namespace {

using rexxgz::oorexx::PackageEntry;
using rexxgz::oorexx::RoutineEntry;

// The name is passed apart from the expression because some of our fields are named differently,
// such as entry for entryPoint; it has to spell exactly what FACT makes of its argument.
#define OURS(name, expr) oorexx_api::Fact{name, static_cast<long long>(expr)}

// In the order and under the names of oorexx_api::facts().
std::vector<oorexx_api::Fact> our_facts()
{
    return {
        OURS("sizeof(RexxRoutineEntry)", sizeof(RoutineEntry)),
        OURS("offsetof(RexxRoutineEntry, style)", offsetof(RoutineEntry, style)),
        OURS("offsetof(RexxRoutineEntry, reserved1)", offsetof(RoutineEntry, reserved1)),
        OURS("offsetof(RexxRoutineEntry, name)", offsetof(RoutineEntry, name)),
        OURS("offsetof(RexxRoutineEntry, entryPoint)", offsetof(RoutineEntry, entry)),
        OURS("offsetof(RexxRoutineEntry, reserved2)", offsetof(RoutineEntry, reserved2)),
        OURS("offsetof(RexxRoutineEntry, reserved3)", offsetof(RoutineEntry, reserved3)),
        OURS("sizeof(RexxPackageEntry)", sizeof(PackageEntry)),
        OURS("offsetof(RexxPackageEntry, size)", offsetof(PackageEntry, size)),
        OURS("offsetof(RexxPackageEntry, apiVersion)", offsetof(PackageEntry, api_version)),
        OURS("offsetof(RexxPackageEntry, requiredVersion)", offsetof(PackageEntry, required_version)),
        OURS("offsetof(RexxPackageEntry, packageName)", offsetof(PackageEntry, name)),
        OURS("offsetof(RexxPackageEntry, packageVersion)", offsetof(PackageEntry, version)),
        OURS("offsetof(RexxPackageEntry, loader)", offsetof(PackageEntry, loader)),
        OURS("offsetof(RexxPackageEntry, unloader)", offsetof(PackageEntry, unloader)),
        OURS("offsetof(RexxPackageEntry, routines)", offsetof(PackageEntry, routines)),
        OURS("offsetof(RexxPackageEntry, methods)", offsetof(PackageEntry, methods)),
        OURS("ROUTINE_CLASSIC_STYLE", rexxgz::oorexx::kClassicRoutine),
        OURS("REXX_PACKAGE_API_NO", rexxgz::oorexx::kPackageApi),
        OURS("REXX_INTERPRETER_4_0_0", rexxgz::oorexx::kInterpreter400),
    };
}

TEST(OoRexxApi, OurDeclarationsHaveOoRexxsLayoutAndConstants)
{
    const std::vector<oorexx_api::Fact> theirs = oorexx_api::facts(), ours = our_facts();
    // Equal counts keep ours[i] in range in the loop.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < theirs.size(); ++i) {
        // A name mismatch means that the two lists are out of step and further values would be
        // compared with the wrong partner, so it ends the test. A wrong value does not, so one run
        // shows each of them.
        ASSERT_EQ(ours[i].name, theirs[i].name);
        EXPECT_EQ(ours[i].value, theirs[i].value) << theirs[i].name;
    }
}

std::string upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Library {
    const char* package;
    // A function, not a reference, so the library is asked for by the test body and not while
    // kLibraries is initialised.
    const rexxtest::Library& (*library)();
    std::vector<std::string> routines;  // in the table's order
};

const Library kLibraries[] = {
    {"kovalt", rexxtest::kovalt,
     {"kvtLoadFuncs", "kvtDeflateFile", "kvtInflateFile", "kvtUnloadFuncs", "kvtDeflateString",
      "kvtInflateString"}},
    {"tamwick", rexxtest::tamwick,
     {"DetmwkFile", "TmwkString", "TmwkLoadFuncs", "TmwkFile", "DetmwkString", "TmwkUnloadFuncs"}},
};

TEST(OoRexxApi, PackageEntryListsTheSixExportsAsClassicRoutines)
{
    for (const Library& l : kLibraries) {
        SCOPED_TRACE(l.package);
        const rexxtest::Library& lib = l.library();
        // A failed ASSERT leaves the whole test, so when kovalt fails here tamwick is not looked
        // at.
        ASSERT_TRUE(lib.loaded());
        void* get_package = lib.symbol("RexxGetPackage");
        ASSERT_NE(get_package, nullptr);
        const oorexx_api::Package p = oorexx_api::read_package(get_package);

        // The size the library reports is held against our declaration, which the test above ties
        // to ooRexx's.
        EXPECT_EQ(p.size, static_cast<int>(sizeof(PackageEntry)));
        EXPECT_EQ(p.api_version, oorexx_api::package_api());
        // ooRexx refuses a package that wants a later interpreter than itself.
        EXPECT_GT(p.required_version, 0);
        EXPECT_LE(p.required_version, oorexx_api::current_interpreter());
        EXPECT_EQ(p.name, l.package);
        EXPECT_FALSE(p.has_loader || p.has_unloader || p.has_methods);

        // The names are compared by index, so the counts must agree first, or l.routines[i] could
        // run past its end. A routine added to a package needs its name in kLibraries, at the same
        // place.
        ASSERT_EQ(p.routines.size(), l.routines.size());
        for (size_t i = 0; i < p.routines.size(); ++i) {
            const oorexx_api::Routine& r = p.routines[i];
            EXPECT_EQ(r.name, l.routines[i]);
            EXPECT_EQ(r.style, oorexx_api::classic_style()) << r.name;
            // The table spells the names in mixed case, the exports are in upper case:
            // kvtLoadFuncs is looked up as KVTLOADFUNCS.
            const void* exported = lib.symbol(upper(r.name).c_str());
            // Without this check a null entry and a null lookup would compare equal below and
            // pass.
            EXPECT_NE(exported, nullptr) << r.name;
            EXPECT_EQ(r.entry, exported) << r.name;
        }
    }
}

}  // namespace
