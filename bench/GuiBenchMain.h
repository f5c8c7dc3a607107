// main() of a benchmark that draws: an offscreen application of the given
// kind (QApplication for widgets, QGuiApplication for images and fonts only)
// lives while the benchmarks run.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#define VELMORA_GUI_BENCHMARK_MAIN(AppClass)                                                       \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
        AppClass app(argc, argv);                                                                  \
        benchmark::Initialize(&argc, argv);                                                        \
        benchmark::RunSpecifiedBenchmarks();                                                       \
        benchmark::Shutdown();                                                                     \
        return 0;                                                                                  \
    }
