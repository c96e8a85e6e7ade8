// Every export on a thread whose whole stack is 256 KiB, as a host may give the threads it
// calls from: each call must leave the bits it leaves on the program's first thread, and use
// no more stack than README states an export needs (the work matrix of a solve is 80,000 bytes
// of it). The depth each export reached is printed, for README.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export_cases.h"
#include "fp_state.h"
#include "threads.h"

namespace {

constexpr std::size_t THREAD_STACK = 256 * 1024;
// How deep the measure paints below the calling frame: more than any export needs, and well
// within the thread's stack.
constexpr std::size_t PAINTED = 192 * 1024;

// The stack README states an export needs: a solve holds the work matrix (for 32 to 99
// equations) and little else; every other export a few small frames. Under AddressSanitizer
// every frame grows by the red zones around its arrays.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t RED_ZONES = 8 * 1024;
#else
constexpr std::size_t RED_ZONES = 0;
#endif
constexpr std::size_t SOLVE_STACK = 88 * 1024 + RED_ZONES;
constexpr std::size_t OTHER_EXPORT_STACK = 4 * 1024 + RED_ZONES;

bool Is_Solve(const ck_test::Export_Case& c) {
    return c.routine == "GJ_Elimination_Main" || c.routine == "GJ_Elimination_Pivoted";
}

struct Measured {
    std::vector<std::uint64_t> outcome;
    std::size_t stack_used = 0;
};

}  // namespace

TEST(Stack, EveryExportRunsOnA256KiBThreadStack) {
    const std::vector<ck_test::Export_Case>& cases = ck_test::Every_Export_Case();
    std::vector<std::unique_ptr<ck_test::Export_Call>> calls;
    std::vector<std::vector<std::uint64_t>> expected;
    testing::internal::CaptureStdout();  // echosolvekit prints
    for (const ck_test::Export_Case& c : cases) {
        calls.push_back(c.prepare());
        calls.back()->Reset();
        calls.back()->Run();
        expected.push_back(calls.back()->Outcome());
    }

    std::vector<Measured> measured(cases.size());
    std::size_t thread_stack = 0;
    // The thread runs with this thread's floating-point controls, so that only the stack differs
    // (what the controls change has a test of its own).
    const ck_test::Fp_State controls = ck_test::Read_Fp_State();
    ck_test::Run_On_Threads(1, THREAD_STACK, [&](int) {
        ck_test::Write_Fp_State(controls);
        thread_stack = ck_test::Stack_Size_Of_This_Thread();
        for (std::size_t k = 0; k < calls.size(); ++k) {
            calls[k]->Reset();
            measured[k].stack_used = ck_test::Stack_Used_By([&] { calls[k]->Run(); }, PAINTED);
            measured[k].outcome = calls[k]->Outcome();
        }
    });
    testing::internal::GetCapturedStdout();

    // The thread really had no more than 256 KiB (the system may add a guard page).
    EXPECT_GT(thread_stack, PAINTED);
    EXPECT_LE(thread_stack, THREAD_STACK + 64 * 1024);

    std::map<std::string, std::size_t> deepest;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const ck_test::Export_Case& c = cases[k];
        EXPECT_TRUE(measured[k].outcome == expected[k])
            << c.Name() << " on a 256 KiB stack gives other bits than on the first thread";
        EXPECT_GT(measured[k].stack_used, 0u) << c.Name();
        EXPECT_LE(measured[k].stack_used, Is_Solve(c) ? SOLVE_STACK : OTHER_EXPORT_STACK)
            << c.Name();
        std::size_t& d = deepest[c.library + " " + c.routine];
        d = std::max(d, measured[k].stack_used);
    }
    for (const auto& [name, bytes] : deepest)
        std::printf("stack used by %s: %zu bytes\n", name.c_str(), bytes);
}
