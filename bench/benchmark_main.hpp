// The main function shared by the benchmark programs: Google Benchmark with a
// short default measuring time (0.05 s a benchmark, so that a whole program
// runs within a minute or so), which --benchmark_min_time on the command line
// overrides.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Registers the benchmarks with `registerAll`, then runs them.
template <class Register>
int runBenchmarks(int argc, char** argv, Register registerAll) {
    std::vector<char*> arguments(argv, argv + argc);
    bool minTimeGiven = false;
    for (int k = 1; k < argc; ++k) {
        minTimeGiven = minTimeGiven || std::string(argv[k]).rfind("--benchmark_min_time", 0) == 0;
    }
    std::string defaultMinTime = "--benchmark_min_time=0.05";
    if (!minTimeGiven) {
        arguments.push_back(defaultMinTime.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);

    registerAll();
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
