// Number to text on the values a million-row open writes: numberToChars
// (rounded to 12 significant digits) against the shortest round-trip text of
// std::to_chars, the reference, on the same values in the same run.
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Eastings, northings and degrees as the projections produce them.
const std::vector<double> &values()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> easting(160000, 840000), northing(0, 10000000),
            degrees(-180, 180);
        std::vector<double> out(1 << 20);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = i % 3 == 0 ? easting(random) : i % 3 == 1 ? northing(random) : degrees(random);
        return out;
    }();
    return v;
}

void BM_NumberToChars(benchmark::State &state)
{
    char buffer[kNumberTextMax];
    for (auto _ : state) {
        std::size_t produced = 0;
        for (double x : values())
            produced += std::size_t(numberToChars(x, buffer));
        benchmark::DoNotOptimize(produced);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values().size()));
}

void BM_ShortestToChars(benchmark::State &state)
{
    char buffer[kNumberTextMax];
    for (auto _ : state) {
        std::size_t produced = 0;
        for (double x : values())
            produced += std::size_t(
                std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed).ptr
                - buffer);
        benchmark::DoNotOptimize(produced);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values().size()));
}

} // namespace

BENCHMARK(BM_ShortestToChars)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_NumberToChars)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK_MAIN();
