// The native library's power per call, for the Excel add-in's benchmark (make bench): reads the
// benchmark's pairs (x, y as doubles, one pair after another) from the file named, calls arithkit's
// calculate_exponential once per pair, and prints the median over rounds of the time per call in
// nanoseconds. A plain program: the add-in's benchmark runs in Node and Chromium, and runs this.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "arithkit/arithkit.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: excel_power_timing <pairs file>\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<double> pairs;
    double buffer[2];
    while (std::fread(buffer, sizeof buffer, 1, file) == 1)
        pairs.insert(pairs.end(), buffer, buffer + 2);
    std::fclose(file);
    const std::size_t n = pairs.size() / 2;
    std::vector<double> times;
    volatile double sink = 0;
    for (int round = 0; round < 9; ++round) {
        double sum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t m = 0; m < n; ++m)
            sum += calculate_exponential(pairs[2 * m], pairs[2 * m + 1]);
        const auto stop = std::chrono::steady_clock::now();
        sink = sink + sum;
        times.push_back(std::chrono::duration<double, std::nano>(stop - start).count() /
                        static_cast<double>(n));
    }
    std::nth_element(times.begin(), times.begin() + 4, times.end());
    std::printf("%.2f\n", times[4]);
    return 0;
}
