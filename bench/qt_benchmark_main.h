#pragma once
// What main() of the benchmarks that run engine tasks does: QCoro::waitFor
// needs a Qt application for its local event loops.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace kamuro::bench {

inline int runQtBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kamuro::bench
