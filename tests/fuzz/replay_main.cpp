// The driver of a fuzz target in a tree without libFuzzer: runs the target once on every file
// it is given and on every file of every directory it is given (the committed corpus and the
// regression inputs), in name order. A target whose checks fail stops the program; a run that
// found no input at all fails too, so that a missing corpus cannot pass for a clean one.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs_Of(const fs::path& argument) {
    std::vector<fs::path> inputs;
    if (fs::is_directory(argument)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(argument))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        std::sort(inputs.begin(), inputs.end());
    } else if (fs::is_regular_file(argument)) {
        inputs.push_back(argument);
    }
    return inputs;
}

void Run(const fs::path& input) {
    std::ifstream file(input, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t runs = 0;
    for (int k = 1; k < argc; ++k) {
        for (const fs::path& input : Inputs_Of(argv[k])) {
            Run(input);
            ++runs;
        }
    }
    std::fprintf(stderr, "ran %zu inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
