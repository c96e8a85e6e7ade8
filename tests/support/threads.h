// Threads as a host starts them, with the stack size it gives them, and the depth of stack a
// routine uses.
//
// On Windows the threads come from CreateThread, the stack size being the thread's whole
// reservation (as a host that limits its threads' stacks sets it); elsewhere from
// pthread_create with that stack size.
#ifndef CELLKITS_TESTS_THREADS_H
#define CELLKITS_TESTS_THREADS_H

#include <cstddef>
#include <functional>

namespace ck_test {

// Runs body(0) … body(count − 1), each on a thread of its own with a stack of stack_bytes
// (0: the system's default), all started before any is waited for; returns when all have
// ended. Throws std::runtime_error when a thread cannot be started.
void Run_On_Threads(int count, std::size_t stack_bytes, const std::function<void(int)>& body);

// The size of the stack the calling thread may use, from the system's own record of it.
std::size_t Stack_Size_Of_This_Thread();

// How many bytes of stack call() used below the stack pointer of the measuring frame: the stack
// beneath is painted with a pattern to a depth of `span` bytes before the call, and the deepest
// word it changed is found afterwards. span must fit in what is left of the thread's stack.
std::size_t Stack_Used_By(const std::function<void()>& call, std::size_t span);

}  // namespace ck_test

#endif
