// A target that is the source itself, by whatever name, is refused before
// it is emptied: Windows tells files apart by volume serial number and file
// index.  Devices named twice are used as asked.
#include "file_calls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

namespace {

using rexxtest::operator<<;

using namespace wintest;

// Spaces and a four-letter extension do not fit the 8.3 form, so a volume that keeps short names
// gives this file a second, different one.
const std::string kName = "same file source.data";

// Another name of scratch(kName); empty when this system gives none.
struct Alias {
    const char* what;
    // Called only once the source exists, since the short name and the hard link can be had only
    // for a file that is there.
    std::function<std::string()> make;
};

std::string upper(std::string s)
{
    // The lambda takes unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char above 127 could become.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string backslashed(std::string s)
{
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

const Alias kAliases[] = {
    {"the same name", [] { return scratch(kName); }},
    {"the name in upper case", [] { return scratch(upper(kName)); }},
    {"the name alone, from the working folder", [] { return kName; }},
    {"a dot folder inside", [] { return scratch("./" + kName); }},
    {"a folder and its parent", [] {
         CreateDirectoryA(scratch("sub").c_str(), nullptr);
         return scratch("sub/../" + kName);
     }},
    {"backslashes only", [] { return backslashed(scratch(kName)); }},
    {"the full path", [] {
         char full[MAX_PATH];
         // On success the count leaves out the terminating zero; when the buffer is too small it
         // is the size needed. Hence n must be above 0 and below the buffer size.
         const DWORD n = GetFullPathNameA(kName.c_str(), sizeof full, full, nullptr);
         return n > 0 && n < sizeof full ? std::string(full, n) : std::string();
     }},
    {"the short 8.3 name", [] {
         char name[MAX_PATH];
         const DWORD n = GetShortPathNameA(scratch(kName).c_str(), name, sizeof name);
         // Without a short name the call can hand back the long path, which would only repeat the
         // first alias, so that counts as none.
         return n > 0 && n < sizeof name && std::string(name, n) != scratch(kName)
                    ? std::string(name, n)
                    : std::string();
     }},
    {"a hard link", [] {
         const std::string link = scratch("hard link.data");
         // CreateHardLinkA fails when the new name exists, and this runs again for each function
         // under test.
         DeleteFileA(link.c_str());
         return CreateHardLinkA(link.c_str(), scratch(kName).c_str(), nullptr) ? link
                                                                                : std::string();
     }},
};

class SameFile : public ::testing::TestWithParam<FileFunction> {};

TEST_P(SameFile, IsRefusedAndLeftWhole)
{
    const FileFunction& f = GetParam();
    const std::string bytes = source_bytes(f, binary_data(20000));
    int tried = 0;
    for (const Alias& alias : kAliases) {
        SCOPED_TRACE(alias.what);
        // Written afresh for each alias, so damage done through one name cannot show up as a
        // failure of the next.
        ASSERT_TRUE(rexxtest::write_file(scratch(kName), bytes));
        const std::string target = alias.make();
        if (target.empty())
            continue;
        ++tried;
        EXPECT_EQ(run(f, scratch(kName), target), "2") << target;
        EXPECT_TRUE(rexxtest::read_file(scratch(kName)) == bytes) << target;
    }
    // An alias that could not be made is skipped above but still fails the test here, so no case
    // drops out unnoticed.
    EXPECT_EQ(tried, static_cast<int>(std::size(kAliases)));
}

// A copy is another file, however alike: it is replaced.
TEST_P(SameFile, ACopyIsAnotherFile)
{
    const FileFunction& f = GetParam();
    const std::string bytes = source_bytes(f, binary_data(20000));
    ASSERT_TRUE(rexxtest::write_file(scratch(kName), bytes));
    ASSERT_TRUE(rexxtest::write_file(scratch("copy.data"), bytes));
    EXPECT_EQ(run(f, scratch(kName), scratch("copy.data")), f.done);
    EXPECT_TRUE(rexxtest::read_file(scratch(kName)) == bytes);
    // A successful run turns plain data into gzip or gzip into plain data, so an unchanged copy
    // would mean that nothing was written.
    EXPECT_FALSE(rexxtest::read_file(scratch("copy.data")) == bytes);
}

// The NUL device as target takes everything; as source it is empty.
TEST_P(SameFile, DevicesAreUsedAsAsked)
{
    const FileFunction& f = GetParam();
    ASSERT_TRUE(rexxtest::write_file(scratch(kName), source_bytes(f, binary_data(20000))));
    EXPECT_EQ(run(f, scratch(kName), "NUL"), f.done);
    // Source and target are the same device here, in different case, yet the call must succeed:
    // the refusal concerns regular files only.
    if (!f.reads_gzip) {
        EXPECT_EQ(run(f, "NUL", "nul"), f.done);
    }
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, SameFile, ::testing::ValuesIn(kFileFunctions),
                         rexxtest::RowName());

}  // namespace
