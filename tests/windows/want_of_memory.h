// What the string functions do when no result storage can be had.
#pragma once

#include "gzip_ref.h"
#include "rexx_call.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wintest {

// kovalt's give the status "2" in the supplied buffer (and an empty result
// when even that has no room); tamwick's reject the call and leave the
// result as it was.
inline void expect_want_of_memory()
{
    using rexxtest::Arg;
    const std::string data = "some data\r\n";
    const std::string member = reftest::member(data);

    for (const auto& [entry, arg] : {std::pair{"KVTDEFLATESTRING", data},
                                     std::pair{"KVTINFLATESTRING", member}}) {
        auto r = rexxtest::kovalt().call(entry, {Arg(arg)});
        EXPECT_EQ(r.rc, 0u) << entry;
        EXPECT_EQ(r.value, "2") << entry;
        EXPECT_FALSE(r.allocated) << entry;
        r = rexxtest::kovalt().call(entry, {Arg(arg)}, 0, 0);
        EXPECT_EQ(r.rc, 0u) << entry;
        EXPECT_EQ(r.value, "") << entry;
        EXPECT_FALSE(r.allocated) << entry;
    }
    for (const auto& [entry, arg] : {std::pair{"TMWKSTRING", data},
                                     std::pair{"DETMWKSTRING", member}}) {
        auto r = rexxtest::tamwick().call(entry, {Arg(std::to_string(arg.size())), Arg(arg)});
        EXPECT_EQ(r.rc, 40u) << entry;
        EXPECT_TRUE(r.untouched) << entry;
    }
}

}  // namespace wintest
