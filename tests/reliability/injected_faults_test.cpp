// Faults injected under the file layer (tests/support/fault_layer.h), as
// one table over the four file functions: reads and writes that move fewer
// bytes than asked, calls interrupted by a signal, and a close of the target
// that fails, and another file renamed onto the target's name as the call
// removes its own.  A short or interrupted call changes nothing: the same status
// and the same bytes out as without the fault, and what the writers write
// is read back by Python's zlib and the gzip command.  A failed close is
// reported, and the target whose close failed is gone.  Every descriptor is
// opened close-on-exec, copies of the caller's descriptors too.
#include "fault_layer.h"
#include "file_functions.h"
#include "rexx_call.h"
#include "row_names.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using rexxtest::operator<<;

using rexxtest::FileFunction;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The data: text that spans several deflate blocks, then bytes that do not
// compress, so that every function makes many reads and writes.
const std::string& plain_data()
{
    static const std::string data = rexxtest::word_text(150000, 3) + rexxtest::random_bytes(70000, 4);
    return data;
}

const std::string& plain_source()
{
    static const std::string path = [] {
        const std::string p = rexxtest::scratch("data.txt");
        rexxtest::write_file(p, plain_data());
        return p;
    }();
    return path;
}

// A source of the function: its file and who wrote it.
struct Source {
    const char* writer;
    std::string path;
};

// The readers read the data as the gzip command writes it, and as Python's
// gzip module does, with the name and time fields in the header.
const std::vector<Source>& sources_of(const FileFunction& f)
{
    static const std::vector<Source> plain = {{"a plain file", plain_source()}};
    static const std::vector<Source> gzip = [] {
        const std::string by_command = plain_source() + ".gz", by_python = plain_source() + ".py.gz";
        run("gzip -6 -n -f -k " + quoted(plain_source()));
        run("python3 -c 'import gzip, sys; data = open(sys.argv[1], \"rb\").read(); "
            "f = gzip.GzipFile(sys.argv[1], \"wb\", 9, open(sys.argv[2], \"wb\"), 1); "
            "f.write(data); f.close()' " + quoted(plain_source()) + " " + quoted(by_python));
        return std::vector<Source>{{"the gzip command", by_command}, {"Python's gzip", by_python}};
    }();
    return f.reads_gzip ? gzip : plain;
}

// What Python's zlib and the gzip command each decode from the gzip file at
// `path`; `ok` false when either refuses it.
struct Decoded {
    bool ok;
    std::string python, gzip;
};

Decoded decode(const std::string& path)
{
    const std::string by_python = path + ".python", by_gzip = path + ".gzip";
    const bool python = run("python3 -c 'import sys, zlib; open(sys.argv[2], \"wb\").write("
                            "zlib.decompress(open(sys.argv[1], \"rb\").read(), 31))' " +
                            quoted(path) + " " + quoted(by_python) + " 2>/dev/null");
    const bool gzip = run("gzip -dc " + quoted(path) + " > " + quoted(by_gzip) + " 2>/dev/null");
    return {python && gzip, rexxtest::read_file(by_python), rexxtest::read_file(by_gzip)};
}

// Whether any of Python's gzip, zlib or the gzip command takes the file at
// `path` for a complete gzip file.
bool reads_as_complete_gzip(const std::string& path)
{
    return run("gzip -t " + quoted(path) + " 2>/dev/null") ||
           run("python3 -c 'import gzip, sys; gzip.open(sys.argv[1]).read()' " + quoted(path) +
               " 2>/dev/null");
}

struct Outcome {
    std::string status;
    std::string target;  // its bytes; empty when it is missing
    bool exists;
    faults::Report report;
};

Outcome call_under(const FileFunction& f, const std::string& source, const faults::Plan& plan,
                   const std::string& target)
{
    ::unlink(target.c_str());
    faults::arm(plan);
    const rexxtest::CallResult r = f.library().call(f.entry, {source, target});
    Outcome out{r.value, "", false, faults::disarm()};
    out.target = rexxtest::read_file(target, &out.exists);
    EXPECT_EQ(r.rc, 0u) << f.name;
    return out;
}

// Each opening asked for close-on-exec, and each descriptor had it set when
// it was used.
void expect_private(const std::string& what, const faults::Report& r)
{
    EXPECT_FALSE(r.opens.empty()) << what << ": the layer saw no open";
    for (const faults::Open& o : r.opens)
        EXPECT_TRUE(o.flags & O_CLOEXEC) << what << ": " << o.path << " opened without O_CLOEXEC";
    EXPECT_EQ(r.inheritable_seen, 0) << what << ": a descriptor without FD_CLOEXEC";
}

// Faults that change nothing: the case and what the layer must report it
// did, so that a case that strikes no call fails instead of passing.
struct Harmless {
    const char* name;
    faults::Plan plan;
    bool cuts;   // short_given > 0
    bool eintr;  // eintr_given > 0
};

faults::Plan plan_of(bool short_reads, bool short_writes, faults::Eintr read_eintr, faults::Eintr write_eintr)
{
    faults::Plan p;
    p.short_reads = short_reads;
    p.short_writes = short_writes;
    p.read_eintr = read_eintr;
    p.write_eintr = write_eintr;
    return p;
}

using faults::Eintr;
const Harmless kHarmless[] = {
    {"no fault", plan_of(false, false, Eintr::never, Eintr::never), false, false},
    {"short reads", plan_of(true, false, Eintr::never, Eintr::never), true, false},
    {"short writes", plan_of(false, true, Eintr::never, Eintr::never), true, false},
    {"short reads and writes", plan_of(true, true, Eintr::never, Eintr::never), true, false},
    {"EINTR on the first read", plan_of(false, false, Eintr::once, Eintr::never), false, true},
    {"EINTR on every other read", plan_of(false, false, Eintr::every_other, Eintr::never), false, true},
    {"EINTR on the first write", plan_of(false, false, Eintr::never, Eintr::once), false, true},
    {"EINTR on every other write", plan_of(false, false, Eintr::never, Eintr::every_other), false, true},
    {"short and interrupted, both ways", plan_of(true, true, Eintr::every_other, Eintr::every_other),
     true, true},
};

// A file function on one of its sources, named by who wrote it.
struct Subject {
    FileFunction f;
    const char* writer;
};

std::string row_name(const Subject& s)
{
    return rexxtest::test_name(std::string(s.f.name) + " on " + s.writer);
}

std::vector<Subject> every_function_and_source()
{
    std::vector<Subject> all;
    for (const FileFunction& f : rexxtest::kFileFunctions)
        for (const char* writer : f.reads_gzip ? std::vector<const char*>{"the gzip command", "Python's gzip"}
                                                : std::vector<const char*>{"a plain file"})
            all.push_back({f, writer});
    return all;
}

const std::string& source_path(const Subject& s)
{
    for (const Source& source : sources_of(s.f))
        if (std::string(source.writer) == s.writer)
            return source.path;
    ADD_FAILURE() << s.writer << " wrote no source of " << s.f.name;
    return plain_source();
}

class ShortAndInterruptedCalls : public ::testing::TestWithParam<std::tuple<Subject, Harmless>> {};

TEST_P(ShortAndInterruptedCalls, ChangeNothing)
{
    const auto& [subject, c] = GetParam();
    const FileFunction& f = subject.f;
    const std::string& source = source_path(subject);
    const std::string what = std::string(f.name) + " on " + subject.writer;
    const std::string target = rexxtest::scratch(std::string("target-") + f.name);
    const Outcome clean = call_under(f, source, faults::Plan{}, target);
    ASSERT_EQ(clean.status, f.done) << what;
    if (f.reads_gzip) {
        ASSERT_TRUE(clean.target == plain_data()) << what;
    } else {
        const Decoded d = decode(target);
        ASSERT_TRUE(d.ok) << what;
        ASSERT_TRUE(d.python == plain_data()) << what << ": Python's zlib";
        ASSERT_TRUE(d.gzip == plain_data()) << what << ": the gzip command";
    }
    const std::string label = what + ", " + c.name;
    const Outcome o = call_under(f, source, c.plan, target);
    EXPECT_EQ(o.status, f.done) << label;
    EXPECT_TRUE(o.target == clean.target)
        << label << ": " << o.target.size() << " bytes, not the " << clean.target.size()
        << " written without faults";
    if (!f.reads_gzip) {
        const Decoded d = decode(target);
        EXPECT_TRUE(d.ok && d.python == plain_data() && d.gzip == plain_data())
            << label << ": Python's zlib or the gzip command disagrees";
    }
    EXPECT_EQ(o.report.short_given > 0, c.cuts) << label;
    EXPECT_EQ(o.report.eintr_given > 0, c.eintr) << label;
    expect_private(label, o.report);
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, ShortAndInterruptedCalls,
                         ::testing::Combine(::testing::ValuesIn(every_function_and_source()),
                                            ::testing::ValuesIn(kHarmless)),
                         rexxtest::RowName());

class InjectedFault : public ::testing::TestWithParam<FileFunction> {};

// A close of the target that fails, as on a network file system that
// reports a lost write only then: the failure's status, and whatever is left
// at the target's name is not the whole result (a writer's member does not
// read as complete; a reader's data is not all there).
TEST_P(InjectedFault, FailedCloseOfTheTargetIsReported)
{
    const FileFunction& f = GetParam();
    faults::Plan plan;
    plan.close_fails = true;
    const std::string target = rexxtest::scratch(std::string("closed-") + f.name);
    const Outcome o = call_under(f, sources_of(f).front().path, plan, target);
    EXPECT_EQ(o.report.closes_failed, 1) << f.name;
    EXPECT_EQ(f.close_fails.count(o.status), 1u) << f.name << ": status '" << o.status << "'";
    expect_private(std::string(f.name) + ", failed close", o.report);
    EXPECT_FALSE(o.exists) << f.name << ": the target whose close failed is still there";
    if (!o.exists)
        return;
    if (f.reads_gzip)
        EXPECT_FALSE(o.target == plain_data()) << f.name << ": the target holds all the data";
    else
        EXPECT_FALSE(reads_as_complete_gzip(target)) << f.name << ": the target reads as complete";
}

// A failed close, after which another process takes the target's name at
// once (on ext4 its new file may get the inode number that the call's file
// had): the call removes its own file only, never the other one.
TEST_P(InjectedFault, AFailedCloseRemovesNoOtherFileOfTheName)
{
    const FileFunction& f = GetParam();
    faults::Plan plan;
    plan.close_fails = true;
    plan.name_taken_at_close = true;
    const std::string target = rexxtest::scratch(std::string("taken-") + f.name);
    const Outcome o = call_under(f, sources_of(f).front().path, plan, target);
    EXPECT_EQ(o.report.names_taken, 1) << f.name;
    EXPECT_EQ(f.close_fails.count(o.status), 1u) << f.name << ": status '" << o.status << "'";
    EXPECT_EQ(o.target, faults::kOtherFile) << f.name << ": the other file went";
}

// A failed close, and as the call removes its file another process
// renames a file of its own onto the target's name: the call removes its
// own file only, and the other stays at the name.
TEST_P(InjectedFault, AFileRenamedOntoTheNameAtRemovalStays)
{
    const FileFunction& f = GetParam();
    faults::Plan plan;
    plan.close_fails = true;
    plan.name_taken_at_removal = true;
    const std::string target = rexxtest::scratch(std::string("renamed-onto-") + f.name);
    const Outcome o = call_under(f, sources_of(f).front().path, plan, target);
    EXPECT_EQ(o.report.names_taken, 1) << f.name;
    EXPECT_EQ(f.close_fails.count(o.status), 1u) << f.name << ": status '" << o.status << "'";
    EXPECT_EQ(o.target, faults::kOtherFile) << f.name << ": the other file went";
}

// A FIFO target whose close fails: the failure's status, as for a file.
// The reading end is opened before the call and drained by raw system
// calls, which the fault layer leaves alone; a writing end of the test's
// own keeps it from seeing the end before the call has written.
TEST_P(InjectedFault, AFailedCloseOfAFifoTargetIsReported)
{
    const FileFunction& f = GetParam();
    const std::string fifo = rexxtest::scratch(std::string("fifo-") + f.name);
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::fcntl(reader, F_SETFL, O_RDONLY), 0);
    std::thread drain([reader] {
        char buffer[65536];
        while (::syscall(SYS_read, reader, buffer, sizeof buffer) > 0) {
        }
    });
    faults::Plan plan;
    plan.close_fails = true;
    faults::arm(plan);
    const rexxtest::CallResult r = f.library().call(f.entry, {sources_of(f).front().path, fifo});
    const faults::Report report = faults::disarm();
    ::close(writer);
    drain.join();
    ::close(reader);
    EXPECT_EQ(report.closes_failed, 1) << f.name;
    EXPECT_EQ(f.close_fails.count(r.value), 1u) << f.name << ": status '" << r.value << "'";
}

// A source and a target that the caller holds open, named /dev/fd/N: the
// call works on copies of them, each close-on-exec however the caller's
// own was opened, and the faults strike the copies as they would files
// the call opened.
TEST_P(InjectedFault, CopiesOfTheCallersDescriptorsAreCloseOnExec)
{
    const FileFunction& f = GetParam();
    const std::string target = rexxtest::scratch(std::string("copied-") + f.name);
    ASSERT_TRUE(rexxtest::write_file(target, ""));
    const int source_fd = ::open(sources_of(f).front().path.c_str(), O_RDONLY);
    const int target_fd = ::open(target.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(source_fd, 0);
    ASSERT_GE(target_fd, 0);
    faults::arm(plan_of(true, true, Eintr::never, Eintr::never));
    const rexxtest::CallResult r = f.library().call(
        f.entry, {"/dev/fd/" + std::to_string(source_fd), "/dev/fd/" + std::to_string(target_fd)});
    const faults::Report report = faults::disarm();
    ::close(source_fd);
    ::close(target_fd);
    EXPECT_EQ(r.value, f.done) << f.name;
    int copies = 0;
    for (const faults::Open& o : report.opens)
        copies += o.path.rfind("a copy of descriptor", 0) == 0;
    EXPECT_GE(copies, 2) << f.name << ": copies of the source and of the target";
    EXPECT_GT(report.short_given, 0) << f.name << ": the copies were not followed";
    expect_private(std::string(f.name) + ", through /dev/fd", report);
    if (f.reads_gzip)
        EXPECT_TRUE(rexxtest::read_file(target) == plain_data()) << f.name;
    else
        EXPECT_TRUE(decode(target).python == plain_data()) << f.name;
}

// Emptying a target fails (ENOSPC, as under wine on a full disk): a target
// that the call creates needs no emptying and is written as ever; an
// existing one gives "2" and keeps what it held.
TEST_P(InjectedFault, ATargetThatCannotBeEmptied)
{
    const FileFunction& f = GetParam();
    faults::Plan plan;
    plan.truncate_fails = true;
    const std::string target = rexxtest::scratch(std::string("unemptied-") + f.name);
    const Outcome made = call_under(f, sources_of(f).front().path, plan, target);
    EXPECT_EQ(made.status, f.done) << f.name << ", a new target";
    if (f.reads_gzip)
        EXPECT_TRUE(made.target == plain_data()) << f.name << ", a new target";
    else
        EXPECT_TRUE(decode(target).python == plain_data()) << f.name << ", a new target";

    ASSERT_TRUE(rexxtest::write_file(target, "kept"));
    faults::arm(plan);
    const rexxtest::CallResult r = f.library().call(f.entry, {sources_of(f).front().path, target});
    const faults::Report report = faults::disarm();
    EXPECT_EQ(r.value, "2") << f.name << ", an existing target";
    EXPECT_GE(report.truncates_failed, 1) << f.name;
    EXPECT_EQ(rexxtest::read_file(target), "kept") << f.name << ", an existing target";
}

INSTANTIATE_TEST_SUITE_P(FileFunctions, InjectedFault,
                         ::testing::ValuesIn(rexxtest::kFileFunctions), rexxtest::RowName());

}  // namespace
