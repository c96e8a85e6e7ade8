// The caller's floating-point state belongs to the caller. Every export must leave the x87
// control word and MXCSR as it found them (arithmetic may raise MXCSR's sticky exception flags,
// but no flag the caller had may be cleared), and its results must not depend on the x87
// precision the caller left: 53 bits, as a spreadsheet host and every Windows thread start, or
// the full 64. Checked in the program's first thread and in a thread the system starts
// (CreateThread on Windows, pthread_create elsewhere).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export_cases.h"
#include "fp_state.h"
#include "threads.h"

namespace {

using ck_test::Fp_State;

// The caller's state for a call: the current one with the x87 precision set, and every sticky
// flag of MXCSR raised, so that clearing one shows.
Fp_State Caller_State(std::uint16_t precision) {
    Fp_State state = ck_test::Read_Fp_State();
    state.x87_control =
        static_cast<std::uint16_t>((state.x87_control & ~ck_test::X87_PRECISION_MASK) | precision);
    state.mxcsr |= ck_test::MXCSR_FLAGS;
    return state;
}

struct Under_State {
    std::vector<std::uint64_t> outcome;
    Fp_State before;
    Fp_State after;
};

// The call made with the caller's state `state`, and the state it left; the state of this
// thread is put back afterwards. What echosolvekit prints is put aside.
Under_State Call_Under(const ck_test::Export_Case& c, ck_test::Export_Call& call,
                       const Fp_State& state) {
    call.Reset();
    if (c.prints) testing::internal::CaptureStdout();
    const Fp_State own = ck_test::Read_Fp_State();
    ck_test::Write_Fp_State(state);
    call.Run();
    const Fp_State after = ck_test::Read_Fp_State();
    ck_test::Write_Fp_State(own);
    if (c.prints) testing::internal::GetCapturedStdout();
    return {call.Outcome(), state, after};
}

void Expect_State_Kept(const Under_State& u, const std::string& name) {
    EXPECT_TRUE(ck_test::Same_Controls(u.before, u.after))
        << name << " changed the controls: x87 control word " << std::hex << u.before.x87_control
        << " -> " << u.after.x87_control << ", MXCSR " << u.before.mxcsr << " -> " << u.after.mxcsr;
    EXPECT_EQ(u.after.mxcsr & ck_test::MXCSR_FLAGS, ck_test::MXCSR_FLAGS)
        << name << " cleared a sticky exception flag of MXCSR";
}

void Expect_Every_Export_Keeps_The_Callers_State() {
    for (const ck_test::Export_Case& c : ck_test::Every_Export_Case()) {
        const std::unique_ptr<ck_test::Export_Call> call = c.prepare();
        const Under_State at_53 = Call_Under(c, *call, Caller_State(ck_test::X87_PRECISION_53));
        const Under_State at_64 = Call_Under(c, *call, Caller_State(ck_test::X87_PRECISION_64));
        Expect_State_Kept(at_53, c.Name());
        Expect_State_Kept(at_64, c.Name());
        EXPECT_TRUE(at_53.outcome == at_64.outcome)
            << c.Name() << " gives other bits with the x87 unit at 53 bits than at 64";
    }
}

}  // namespace

TEST(CallersFloatingPointState, KeptAndIrrelevantInTheFirstThread) {
    Expect_Every_Export_Keeps_The_Callers_State();
}

TEST(CallersFloatingPointState, KeptAndIrrelevantInAThreadTheSystemStarts) {
    ck_test::Run_On_Threads(1, 0, [](int) { Expect_Every_Export_Keeps_The_Callers_State(); });
}
