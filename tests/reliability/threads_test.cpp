// Every worker function of both packages called from 16 threads at once,
// each thread on its own data and its own files, with every result checked:
// against the data, and by zlib itself for what the packages write.  Members
// also cross between the packages.  Run under ThreadSanitizer by
// make check-tsan; calls share nothing but the deflate memory kept for
// the next stream.
#include "gzip_ref.h"
#include "rexx_call.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 3;

using rexxtest::CallResult;

// All threads wait here, so that the calls really overlap.
class StartLine {
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_);
        if (++waiting_ == kThreads)
            cv_.notify_all();
        cv_.wait(lock, [&] { return waiting_ >= kThreads; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int waiting_ = 0;
};

// One thread's work; every fault is appended to `errors`.
void worker(int id, StartLine& start, std::vector<std::string>& errors)
{
    auto check = [&](bool ok, const std::string& what) {
        if (!ok)
            errors.push_back("thread " + std::to_string(id) + ": " + what);
    };
    const auto& kv = rexxtest::kovalt();
    const auto& tw = rexxtest::tamwick();
    // Sizes differ per thread so that the buffers and streams differ too.
    const std::string data = rexxtest::sample_text(20000 + 3331 * id) +
                             rexxtest::random_bytes(1000 + 97 * id, static_cast<unsigned>(id));
    const std::string tag = "thr" + std::to_string(id);
    const std::string plain = rexxtest::scratch(tag + ".txt");
    const std::string kgz = rexxtest::scratch(tag + ".kvt.gz");
    const std::string kout = rexxtest::scratch(tag + ".kvt.out");
    const std::string tgz = rexxtest::scratch(tag + ".tmwk.gz");
    const std::string tout = rexxtest::scratch(tag + ".tmwk.out");
    check(rexxtest::write_file(plain, data), "cannot write " + plain);
    const std::string level(1, static_cast<char>('0' + id % 10));
    const std::string n = std::to_string(data.size());

    start.wait();
    for (int round = 0; round < kRounds; ++round) {
        // kovalt, files
        CallResult r = kv.call("KVTDEFLATEFILE", {plain, kgz, level});
        check(r.rc == 0 && r.value == "0", "kvtDeflateFile gave " + r.value);
        auto back = reftest::gunzip(rexxtest::read_file(kgz));
        check(back && *back == data, "zlib does not read kvtDeflateFile's file back");
        r = kv.call("KVTINFLATEFILE", {kgz, kout});
        check(r.rc == 0 && r.value == "0", "kvtInflateFile gave " + r.value);
        check(rexxtest::read_file(kout) == data, "kvtInflateFile's file differs");

        // tamwick, files
        r = tw.call("TMWKFILE", {plain, tgz});
        check(r.rc == 0 && r.value.empty(), "TmwkFile gave '" + r.value + "'");
        back = reftest::gunzip(rexxtest::read_file(tgz));
        check(back && *back == data, "zlib does not read TmwkFile's file back");
        r = tw.call("DETMWKFILE", {tgz, tout});
        check(r.rc == 0 && r.value.empty(), "DetmwkFile gave '" + r.value + "'");
        check(rexxtest::read_file(tout) == data, "DetmwkFile's file differs");

        // kovalt, strings
        const CallResult km = kv.call("KVTDEFLATESTRING", {data, level});
        back = reftest::gunzip(km.value);
        check(km.rc == 0 && back && *back == data, "zlib does not read kvtDeflateString's member");
        r = kv.call("KVTINFLATESTRING", {km.value});
        check(r.rc == 0 && r.value == data, "kvtInflateString differs");

        // tamwick, strings
        const CallResult tm = tw.call("TMWKSTRING", {n, data});
        back = reftest::gunzip(tm.value);
        check(tm.rc == 0 && back && *back == data, "zlib does not read TmwkString's member");
        r = tw.call("DETMWKSTRING", {std::to_string(tm.value.size()), tm.value});
        check(r.rc == 0 && r.value == data, "DetmwkString differs");

        // across the packages
        r = kv.call("KVTINFLATESTRING", {tm.value});
        check(r.rc == 0 && r.value == data, "kvtInflateString of TmwkString's member differs");
        r = tw.call("DETMWKSTRING", {std::to_string(km.value.size()), km.value});
        check(r.rc == 0 && r.value == data, "DetmwkString of kvtDeflateString's member differs");

        // failures at the same time as the work of the others
        r = kv.call("KVTINFLATESTRING", {km.value.substr(0, km.value.size() / 2)});
        check(r.rc == 0 && r.value == "2", "a cut member was not status 2");
        r = tw.call("DETMWKFILE", {plain + ".missing", tout + ".x"});
        check(r.rc == 0 && r.value == "1", "a missing source was not status 1");
    }
}

TEST(Threads, SixteenThreadsCallEveryWorker)
{
    ASSERT_TRUE(rexxtest::kovalt().loaded());
    ASSERT_TRUE(rexxtest::tamwick().loaded());
    const int fds = rexxtest::open_fd_count();
    StartLine start;
    std::vector<std::vector<std::string>> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(worker, i, std::ref(start), std::ref(errors[i]));
    for (auto& t : threads)
        t.join();
    for (const auto& list : errors)
        for (const auto& e : list)
            ADD_FAILURE() << e;
    EXPECT_EQ(rexxtest::open_fd_count(), fds) << "descriptors left open";
}

}  // namespace
