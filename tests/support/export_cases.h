// Every export, each in a few prepared calls: ordinary arguments, the sizes on either side of the
// work areas, the large sizes the libraries serve without the work areas, and a refused size.
// The tests of what a call may not depend on (the thread, the caller's floating-point state,
// the stack, the heap) run the same calls under the conditions they vary and require the bits
// of a plain call.
#ifndef CELLKITS_TESTS_EXPORT_CASES_H
#define CELLKITS_TESTS_EXPORT_CASES_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ck_test {

// One call of an export with arguments and caller's arrays of its own. Reset() puts the arrays
// back as they were prepared, so the call can be made again and again on the same storage;
// neither Reset() nor Run() allocates.
class Export_Call {
public:
    virtual ~Export_Call() = default;
    virtual void Reset() = 0;
    // The export call (or, for the number routines, the calls over a table of arguments).
    virtual void Run() = 0;
    // Every bit the last Run() left: the results, and every cell of the caller's arrays with
    // the guard cells around them.
    virtual std::vector<std::uint64_t> Outcome() const = 0;
};

struct Export_Case {
    std::string library;
    std::string routine;
    std::string arguments;  // what sets this call apart: a count, a shape, a table of values
    bool prints;            // echosolvekit's solve prints the reduced matrix
    // Fresh storage for the call, prepared and reset.
    std::function<std::unique_ptr<Export_Call>()> prepare;

    std::string Name() const { return library + " " + routine + " (" + arguments + ")"; }
};

// Every export of every library, at least once each, in library order.
const std::vector<Export_Case>& Every_Export_Case();

}  // namespace ck_test

#endif
