// Every export called from eight threads at once, each thread on arrays of its own, round after
// round: every call must leave the bits that the same call leaves on a single thread. The
// threads come from CreateThread on Windows, from pthread_create elsewhere.
//
// echosolvekit prints from every thread. Each printf of the library's run-time is written
// whole, but the rows printed by two concurrent calls may interleave, so the output is checked
// piece by piece: the same headings, fields and line ends as the single-threaded calls print,
// in any order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "export_cases.h"
#include "fp_state.h"
#include "threads.h"

namespace {

constexpr int THREADS = 8;
// ThreadSanitizer reports a race the first time it sees one, and makes every call many times
// slower: there fewer rounds do.
#if defined(__SANITIZE_THREAD__)
constexpr int ROUNDS = 3;
#else
constexpr int ROUNDS = 12;
#endif

// What the printf calls of Print_Solution wrote, one piece per call: the heading, a field
// ("%8.3f\t"), or a line end. Whatever order the pieces came in, they split apart again.
std::vector<std::string> Printed_Pieces(const std::string& text) {
    const std::string heading = "Solution is \n";
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at + 1;
        if (text.compare(at, heading.size(), heading) == 0) {
            end = at + heading.size();
        } else if (text[at] != '\n') {
            end = std::min(text.find('\t', at), text.size() - 1) + 1;
        }
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

struct Thread_Work {
    std::vector<std::unique_ptr<ck_test::Export_Call>> calls;
    std::vector<std::string> differences;
};

}  // namespace

TEST(Concurrency, EveryExportFromEightThreadsGivesTheBitsOfASingleThread) {
    const std::vector<ck_test::Export_Case>& cases = ck_test::Every_Export_Case();

    std::vector<std::vector<std::uint64_t>> expected;
    testing::internal::CaptureStdout();
    for (const ck_test::Export_Case& c : cases) {
        const std::unique_ptr<ck_test::Export_Call> call = c.prepare();
        call->Reset();
        call->Run();
        expected.push_back(call->Outcome());
    }
    const std::string printed_alone = testing::internal::GetCapturedStdout();

    std::vector<Thread_Work> work(THREADS);
    for (Thread_Work& w : work)
        for (const ck_test::Export_Case& c : cases) w.calls.push_back(c.prepare());

    // Every thread runs with this thread's floating-point controls, so that only the threads
    // differ (what the controls change has a test of its own).
    const ck_test::Fp_State controls = ck_test::Read_Fp_State();
    std::atomic<int> not_ready{THREADS};
    testing::internal::CaptureStdout();
    ck_test::Run_On_Threads(THREADS, 0, [&](int t) {
        ck_test::Write_Fp_State(controls);
        // All start together, so that the same export runs on all threads at once.
        not_ready.fetch_sub(1);
        while (not_ready.load() > 0) std::this_thread::yield();
        Thread_Work& w = work[static_cast<std::size_t>(t)];
        for (int round = 0; round < ROUNDS; ++round) {
            for (std::size_t k = 0; k < cases.size(); ++k) {
                w.calls[k]->Reset();
                w.calls[k]->Run();
                if (w.calls[k]->Outcome() != expected[k])
                    w.differences.push_back(cases[k].Name() + ", round " + std::to_string(round));
            }
        }
    });
    const std::string printed = testing::internal::GetCapturedStdout();

    for (int t = 0; t < THREADS; ++t) {
        const std::vector<std::string>& differences = work[static_cast<std::size_t>(t)].differences;
        EXPECT_TRUE(differences.empty())
            << "thread " << t << " got other bits than a single thread in " << differences.size()
            << " calls, the first: " << differences.front();
    }
    std::string printed_by_all;
    for (int k = 0; k < THREADS * ROUNDS; ++k) printed_by_all += printed_alone;
    EXPECT_FALSE(printed_alone.empty());
    EXPECT_TRUE(Printed_Pieces(printed) == Printed_Pieces(printed_by_all))
        << "the threads printed other pieces than " << THREADS * ROUNDS
        << " rounds of single-threaded calls";
}
