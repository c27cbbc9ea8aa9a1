// ll2utm / utm2ll (Krueger's series to n^6, polar stereographic) per point
// against GeographicLib's UTMUPS::Forward / Reverse
// on the same seeded points, in the same run: the whole globe, one zone and
// the polar caps, a million points each. Prints ns per point, the ratios to
// GeographicLib, and the heap allocations made per point (the conversions
// must make none).
#include "Korvane.h"

#include <GeographicLib/UTMUPS.hpp>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

// Every heap allocation of the process is counted, GeographicLib's included.
namespace {
// A bare tally: no other data is published through it, so relaxed increments are enough, and
// readers take differences between two loads.
std::atomic<std::size_t> allocations{0};
}
// The standard library's default operator new[] calls this one, so array allocations are counted
// too.
void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory here, so a request for zero
    // bytes asks for one.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms hand back what malloc gave above. The sized form is needed as well, since the
// compiler may call it when it knows the size.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

// Serves as the length of the buffers and as the divisor for the per-point figures, so the two
// stay in step.
constexpr std::size_t kPoints = 1'000'000;

// The values 0, 1 and 2 index kAreaNames, are cast from main's loop counter and are added to the
// random seed. A new area needs its name at the same position and a longer loop in main.
enum class Area { Globe, Zone, Polar };
const char *const kAreaNames[] = {"globe", "zone18", "polar"};

// Parallel arrays in degrees: lon[i] and lat[i] make one point, and the result arrays below use
// the same index.
struct Points {
    std::vector<double> lon, lat;
};

Points makePoints(Area area)
{
    // A fixed seed per area repeats the same points from run to run, while the added area number
    // gives each area its own sequence.
    std::mt19937_64 rng(20240613 + static_cast<int>(area));
    std::uniform_real_distribution<double> unit(0, 1);
    Points p;
    p.lon.resize(kPoints);
    p.lat.resize(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        switch (area) {
        case Area::Globe:
            // unit yields values from 0 up to but not including 1. Longitude is drawn before
            // latitude in each case, so swapping the two lines would change every point.
            p.lon[i] = -180 + 360 * unit(rng);
            p.lat[i] = -90 + 180 * unit(rng);
            break;
        case Area::Zone:  // zone 18, every latitude of the UTM grid
            // Zone 18 starts at 6 * 17 - 180 = -78 degrees and is 6 degrees wide, ending at -72.
            p.lon[i] = -78 + 6 * unit(rng);
            p.lat[i] = -80 + 164 * unit(rng);
            break;
        case Area::Polar:  // both caps, beyond 84N and 80S
            p.lon[i] = -180 + 360 * unit(rng);
            // Odd indices go north and even ones south, half a million each. A draw of 0.5 gives
            // 87 for an odd index and -85 for an even one.
            p.lat[i] = i % 2 ? 84 + 6 * unit(rng) : -80 - 10 * unit(rng);
            break;
        }
    }
    return p;
}

struct Ours {
    std::vector<double> e, n;
    std::vector<Korvane::ZoneArray> zone;
};
struct Theirs {
    std::vector<double> x, y;
    std::vector<int> zone;
    // char and not bool, as vector<bool> packs its elements into bits and would add masking to the
    // timed loops.
    std::vector<char> northp;
};

struct Data {
    Points points;
    Ours ours;      // ll2utm results, zone arrays as they came
    Theirs theirs;  // UTMUPS::Forward results
};

const Data &data(Area area)
{
    // Filled once per area and shared by the four benchmarks. Inserting into a std::map leaves its
    // other elements in place, so references returned earlier stay valid when another area is
    // added.
    static std::map<Area, Data> cache;
    auto it = cache.find(area);
    if (it != cache.end())
        return it->second;
    Data d;
    d.points = makePoints(area);
    d.ours.e.resize(kPoints);
    d.ours.n.resize(kPoints);
    d.ours.zone.resize(kPoints);
    d.theirs.x.resize(kPoints);
    d.theirs.y.resize(kPoints);
    d.theirs.zone.resize(kPoints);
    d.theirs.northp.resize(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        const double lon = d.points.lon[i], lat = d.points.lat[i];
        // Each point goes back through the grid it was projected in: its
        // zone and band, zone 0 for the polar grid.
        Korvane::ll2utm(lon, lat, d.ours.e[i], d.ours.n[i], d.ours.zone[i]);
        // Forward writes through a bool reference, which cannot bind to a char element, hence the
        // local and the copy after the call.
        bool northp = false;
        GeographicLib::UTMUPS::Forward(lat, lon, d.theirs.zone[i], northp, d.theirs.x[i],
                                       d.theirs.y[i]);
        d.theirs.northp[i] = northp;
    }
    return cache.emplace(area, std::move(d)).first->second;
}

// Counters shared by every benchmark: points per second and the heap
// allocations the conversions themselves made, per point.
template <typename Body>
void runPerPoint(benchmark::State &state, Body body)
{
    // Adds up only what happens during body(), so allocations by the benchmark loop or by the
    // setup before it are left out.
    std::size_t allocated = 0;
    for (auto _ : state) {
        const std::size_t before = allocations.load();
        body();
        allocated += allocations.load() - before;
        benchmark::ClobberMemory();
    }
    const double points = double(state.iterations()) * double(kPoints);
    state.SetItemsProcessed(static_cast<int64_t>(points));
    // Averaged over all iterations: one allocation in each pass of a million points would show as
    // 0.000001.
    state.counters["allocs_per_point"] = double(allocated) / points;
}

void BM_ll2utm(benchmark::State &state, Area area)
{
    // Comes before data(), which may itself call ll2utm to fill the cache, so the stored results
    // and the timed ones follow the same selection.
    Korvane::selectDatum(0);
    const Data &d = data(area);
    // Output buffers are allocated ahead of the timed loop and reused, so they add neither time
    // nor allocations to the result.
    std::vector<double> e(kPoints), n(kPoints);
    std::vector<Korvane::ZoneArray> zone(kPoints);
    runPerPoint(state, [&] {
        for (std::size_t i = 0; i < kPoints; ++i)
            Korvane::ll2utm(d.points.lon[i], d.points.lat[i], e[i], n[i], zone[i]);
        // Letting the pointers escape, together with ClobberMemory in runPerPoint, keeps the
        // compiler from dropping stores that nobody reads.
        benchmark::DoNotOptimize(e.data());
        benchmark::DoNotOptimize(n.data());
        benchmark::DoNotOptimize(zone.data());
    });
}

void BM_GeographicLibForward(benchmark::State &state, Area area)
{
    const Data &d = data(area);
    std::vector<double> x(kPoints), y(kPoints);
    std::vector<int> zone(kPoints);
    std::vector<char> northp(kPoints);
    runPerPoint(state, [&] {
        for (std::size_t i = 0; i < kPoints; ++i) {
            bool np = false;
            // Latitude goes first here, whereas ll2utm takes longitude first.
            GeographicLib::UTMUPS::Forward(d.points.lat[i], d.points.lon[i], zone[i], np, x[i], y[i]);
            northp[i] = np;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(zone.data());
    });
}

void BM_utm2ll(benchmark::State &state, Area area)
{
    Korvane::selectDatum(0);
    // The input is what ll2utm produced for the same points, zone arrays included, so the inverse
    // is timed on coordinates from its own forward conversion.
    const Data &d = data(area);
    std::vector<double> lon(kPoints), lat(kPoints);
    runPerPoint(state, [&] {
        for (std::size_t i = 0; i < kPoints; ++i)
            Korvane::utm2ll(d.ours.e[i], d.ours.n[i], lon[i], lat[i], d.ours.zone[i]);
        benchmark::DoNotOptimize(lon.data());
        benchmark::DoNotOptimize(lat.data());
    });
}

void BM_GeographicLibReverse(benchmark::State &state, Area area)
{
    const Data &d = data(area);
    std::vector<double> lon(kPoints), lat(kPoints);
    runPerPoint(state, [&] {
        for (std::size_t i = 0; i < kPoints; ++i)
            GeographicLib::UTMUPS::Reverse(d.theirs.zone[i], d.theirs.northp[i] != 0,
                                           d.theirs.x[i], d.theirs.y[i], lat[i], lon[i]);
        benchmark::DoNotOptimize(lon.data());
        benchmark::DoNotOptimize(lat.data());
    });
}

// Keeps the median CPU ns per point of every benchmark for the closing
// summary; CPU time, as the machine may be shared while this runs.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the registered name, such as "ll2utm/globe", which main rebuilds to look up each
    // pair.
    std::map<std::string, double> nsPerPoint;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With three repetitions only the aggregates arrive, and the median is kept while mean
            // and deviation are skipped. A run without repetitions has no median, so its one
            // result is taken.
            const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
            if (run.error_occurred || !(single || run.aggregate_name == "median"))
                continue;
            // The adjusted time is per iteration in the run's unit, and the multiplier is 1000 for
            // milliseconds: 25 ms becomes 0.025 s, then 25 ns per point over a million points.
            const double seconds =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            nsPerPoint[run.run_name.function_name] = seconds * 1e9 / double(kPoints);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (int a = 0; a < 3; ++a) {
        const auto area = static_cast<Area>(a);
        const std::string name = kAreaNames[a];
        using Bench = void (*)(benchmark::State &, Area);
        // Each conversion is followed directly by its GeographicLib counterpart, so the two sides
        // of a ratio run close together in time.
        const std::pair<const char *, Bench> benches[] = {
            {"ll2utm", BM_ll2utm},
            {"GeographicLibForward", BM_GeographicLibForward},
            {"utm2ll", BM_utm2ll},
            {"GeographicLibReverse", BM_GeographicLibReverse}};
        for (auto [label, fn] : benches) {
            benchmark::RegisterBenchmark((std::string(label) + "/" + name).c_str(), fn, area)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3)
                ->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; whatever remains is reported and ends the
    // program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nCPU ns per point (median of 3), ratio to GeographicLib UTMUPS in this run:\n");
    std::printf("%-8s %-8s %10s %14s %8s %6s\n", "area", "way", "Korvane", "GeographicLib",
                "ratio", "goal");
    for (const char *area : kAreaNames) {
        // The goal is printed beside the ratio and not tested, so missing it does not change the
        // exit code.
        const struct { const char *way, *ours, *theirs; double goal; } ways[] = {
            {"forward", "ll2utm/", "GeographicLibForward/", 0.50},
            {"inverse", "utm2ll/", "GeographicLibReverse/", 0.50},
        };
        for (const auto &w : ways) {
            const auto ours = reporter.nsPerPoint.find(std::string(w.ours) + area);
            const auto theirs = reporter.nsPerPoint.find(std::string(w.theirs) + area);
            // A benchmark filter or an error can leave one side without a time; the row is then
            // skipped, as it has no ratio.
            if (ours == reporter.nsPerPoint.end() || theirs == reporter.nsPerPoint.end())
                continue;
            // Ours over theirs, so below 1 means faster than GeographicLib: 40 ns against 100 ns
            // prints 0.400.
            std::printf("%-8s %-8s %10.1f %14.1f %8.3f %6.2f\n", area, w.way, ours->second,
                        theirs->second, ours->second / theirs->second, w.goal);
        }
    }
    std::printf("Memory per point: 16 bytes in + 16 bytes out + 24 bytes zone array; "
                "see allocs_per_point above for heap use.\n");
    return 0;
}
