// Names for the rows of parameterised tables, so that each row can be run
// alone (--gtest_filter='Prefix/Suite.Test/Row_Name').
//
// A row names itself by a `name` field of words, or by a row_name overload
// found with its type (in the row's own namespace).  Rows of a combination
// (::testing::Combine) are named by their parts' names joined with "_".
// gtest prints a row by that name too, in listings and failures, where a
// file's rows take in `using rexxtest::operator<<;` (below).
//
// An instantiation's prefix names the function under test as a test name
// (KvtInflateString, TmwkFile).  Where the rows draw the functions from a
// set, it names the set (FileFunctions, FileReaders, StringReaders,
// StringWriters), or the package for its frame (Kovalt, Tamwick).  A
// suite instantiated more than once adds what sets each apart
// (KvtInflateFileSource).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

namespace rexxtest {

// Words as a test name: each word from a capital, run together, everything
// but letters and digits dropped.  "cut to half its length" is
// CutToHalfItsLength.
inline std::string test_name(const std::string& words)
{
    std::string name;
    bool word_start = true;
    for (const char c : words) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(std::toupper(u)) : c;
        word_start = false;
    }
    return name;
}

// An argument's text spelled as a test name: letters and digits as they are,
// every other character by its name, a run of more than three of one
// character by its count ("254xBlank"), the parts joined by "_".
inline std::string spelled(const std::optional<std::string>& text)
{
    if (!text)
        return "Omitted";
    if (text->empty())
        return "Empty";
    auto token = [](char c) -> std::string {
        switch (c) {
        case ' ': return "Blank";
        case '\t': return "Tab";
        case '\0': return "Nul";
        case '+': return "Plus";
        case '-': return "Minus";
        case '$': return "Dollar";
        case '.': return "Point";
        default: return std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "Other";
        }
    };
    std::string name;
    bool in_word = false;  // the last part was letters and digits
    for (size_t i = 0; i < text->size();) {
        size_t run = 1;
        while (i + run < text->size() && (*text)[i + run] == (*text)[i])
            ++run;
        const char c = (*text)[i];
        const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (run > 3) {
            name += (name.empty() ? "" : "_") + std::to_string(run) + "x" + token(c);
            in_word = false;
        } else {
            for (size_t k = 0; k < run; ++k) {
                if (!name.empty() && !(word && in_word))
                    name += "_";
                name += token(c);
                in_word = word;
            }
        }
        i += run;
    }
    return name;
}

template <typename Row>
auto row_name(const Row& row) -> decltype(test_name(row.name))
{
    return test_name(row.name);
}

// A row that is a count of bytes (a size, a length, a buffer): Bytes4096.
struct ByteCount {
    size_t n;
};

inline std::string row_name(const ByteCount& count) { return "Bytes" + std::to_string(count.n); }

// Rows of data made when the row runs: of their own, or of a size.
struct MadeData {
    const char* name;
    std::string (*make)();
};

struct SizedData {
    const char* name;
    std::string (*make)(size_t n);
};

// A row as gtest prints it: its name, not its bytes.  A PrintTo template
// would tie with gtest's own; gtest looks for this operator with the row's
// type, so a file whose rows live in a namespace of its own declares
// `using rexxtest::operator<<;` there.
template <typename Row>
auto operator<<(std::ostream& out, const Row& row) -> decltype(row_name(row), out)
{
    return out << row_name(row);
}

// The name generator for INSTANTIATE_TEST_SUITE_P.
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return row_name(info.param);
    }

    template <typename... Rows>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Rows...>>& info) const
    {
        return std::apply(
            [](const Rows&... part) {
                std::string name;
                ((name += (name.empty() ? "" : "_") + row_name(part)), ...);
                return name;
            },
            info.param);
    }
};

}  // namespace rexxtest
