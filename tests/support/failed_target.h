// The gzip writers' targets that cannot be written in full: writes past a
// file size limit fail (EFBIG), as on a full disk, and the target that the
// call created or emptied must be gone after it.  POSIX only.
#pragma once

#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace rexxtest {

// Limits the size of the files this process writes to `bytes` while it
// lives, with SIGXFSZ ignored, so that a write past it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &was_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = was_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &was_);
        ::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return set_; }

private:
    rlimit was_{};
    void (*old_handler_)(int) = SIG_DFL;
    bool set_ = false;
};

// A gzip writer (`entry` of `library`) whose target fails part way: new,
// replacing a file, on the last bytes only, and reached through a symbolic
// link.  Each gives one of `statuses` and leaves no file of the target: a
// link to it stays, as the caller made it.
inline void expect_failed_targets_removed(const Library& library, const char* entry,
                                          const std::set<std::string>& statuses)
{
    const std::string big = random_bytes(300000, 21), small = sample_text(100);
    struct Case {
        const char* what;
        const std::string& data;
        rlim_t limit;
        bool existing, through_link;
    };
    const Case cases[] = {
        {"a new target", big, 10000, false, false},
        {"an existing target", big, 10000, true, false},
        {"all but the last bytes written", small, 30, false, false},
        {"an existing target through a link", big, 10000, true, true},
    };
    const std::string source = scratch("limited-source"), file = scratch("limited.gz"),
                      link = scratch("limited-link.gz");
    for (const Case& c : cases) {
        ::unlink(file.c_str());
        ::unlink(link.c_str());
        ASSERT_TRUE(write_file(source, c.data));
        // Braced: the assertions expand to an if with an else of their own.
        if (c.existing) {
            ASSERT_TRUE(write_file(file, random_bytes(20000, 5)));
        }
        if (c.through_link) {
            ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
        }
        CallResult r;
        {
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.set());
            r = library.call(entry, {Arg(source), Arg(c.through_link ? link : file)});
        }
        EXPECT_EQ(r.rc, 0u) << c.what;
        EXPECT_EQ(statuses.count(r.value), 1u) << c.what << ": status '" << r.value << "'";
        EXPECT_FALSE(file_exists(file)) << c.what << ": the target is still there";
        struct stat info;
        EXPECT_EQ(c.through_link, ::lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            << c.what << ": the link";
    }
}

}  // namespace rexxtest
