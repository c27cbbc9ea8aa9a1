// Number text on the values a million-row open reads and writes, each against
// the standard library on the same values in the same run:
//   writing: numberToChars (rounded to 12 significant digits) against
//            std::to_chars, shortest round trip and 12 significant digits;
//   reading: CoordinateText::readNumber against std::from_chars, on the texts
//            numberToChars writes for those values.
#include "CoordinateText.h"
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <string_view>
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

// The texts of those values, one after another in one block, as a file holds them.
struct Texts {
    std::string block;
    std::vector<std::string_view> texts;
};

const Texts &texts()
{
    static const Texts t = [] {
        Texts out;
        std::vector<std::size_t> ends;
        char buffer[kNumberTextMax];
        for (double x : values()) {
            out.block.append(buffer, std::size_t(numberToChars(x, buffer)));
            ends.push_back(out.block.size());
        }
        std::size_t begin = 0;
        for (std::size_t end : ends) {
            out.texts.emplace_back(out.block.data() + begin, end - begin);
            begin = end;
        }
        return out;
    }();
    return t;
}

template<typename Write>
void writeAll(benchmark::State &state, Write write)
{
    char buffer[kNumberTextMax];
    for (auto _ : state) {
        std::size_t produced = 0;
        for (double x : values())
            produced += std::size_t(write(x, buffer));
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(values().size()));
}

void BM_Write_NumberToChars(benchmark::State &state)
{
    writeAll(state, [](double x, char *out) { return numberToChars(x, out); });
}

void BM_Write_ToCharsShortest(benchmark::State &state)
{
    writeAll(state, [](double x, char *out) {
        return std::to_chars(out, out + kNumberTextMax, x, std::chars_format::fixed).ptr - out;
    });
}

void BM_Write_ToChars12Digits(benchmark::State &state)
{
    writeAll(state, [](double x, char *out) {
        return std::to_chars(out, out + kNumberTextMax, x, std::chars_format::general, 12).ptr
            - out;
    });
}

template<typename Read>
void readAll(benchmark::State &state, Read read)
{
    const std::vector<std::string_view> &all = texts().texts;
    for (auto _ : state) {
        double sum = 0;
        for (std::string_view text : all)
            sum += read(text);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(all.size()));
}

void BM_Read_ReadNumber(benchmark::State &state)
{
    readAll(state, [](std::string_view text) {
        return CoordinateText::readNumber(text, CoordinateText::Kind::Metres).value;
    });
}

void BM_Read_FromChars(benchmark::State &state)
{
    readAll(state, [](std::string_view text) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    });
}

} // namespace

BENCHMARK(BM_Write_ToCharsShortest)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Write_ToChars12Digits)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Write_NumberToChars)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Read_FromChars)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Read_ReadNumber)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK_MAIN();
