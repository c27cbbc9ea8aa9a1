// The main of a benchmark that needs widgets: Qt's offscreen platform, then
// every registered benchmark, reported through `Reporter` (which prints the
// ratios of its benchmark once all have run).
#pragma once

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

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
