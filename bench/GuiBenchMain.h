// What the benchmarks that need widgets share: their main (Qt's offscreen
// platform, then every registered benchmark, reported through `Reporter`,
// which prints the ratios of its benchmark once all have run), and a reporter
// that keeps every run's time for those ratios.
#pragma once

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps every run's real time, in seconds, by benchmark name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime()
                    / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

template<class Reporter>
int runGuiBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
