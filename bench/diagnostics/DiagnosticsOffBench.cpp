// What the diagnostics cost per frame while both are off: the eight stage
// marks, the report, the performance frame start and end, beside a bare
// steady-clock read. The two rows should be within noise of each other: with
// both off a frame pays flag tests and one clock read. GL-free: nothing here
// reaches GL while the diagnostics are off.
//
//   qg-bench-diagnostics [benchmark options]
#include "fx/PassTimer.h"
#include "fx/PerformanceLog.h"
#include "platform/DiagnosticSwitch.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

void SteadyClockRead(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fx::SteadySeconds());
}
BENCHMARK(SteadyClockRead);

void DiagnosticsOffFrame(benchmark::State& state)
{
    if (platform::DiagnosticSwitchOn("FX_PERF")) {
        state.SkipWithError("FX_PERF is on: the log would switch on");
        return;
    }
    fx::PassTimer timer(false, stderr);
    fx::PerfLogSwitch logSwitch;
    fx::PerformanceLog log;
    // The first frame checks the switch, as every three seconds later.
    log.FrameStart(logSwitch);
    if (log.Active()) {
        state.SkipWithError("a \"perf_on\" entry switched the log on");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(&timer);
        benchmark::DoNotOptimize(&log);
        log.FrameStart(logSwitch);
        for (int stage = 0; stage < fx::kStageCount; ++stage)
            timer.MarkStage(stage);
        timer.Report();
        log.FrameEnd(logSwitch, 1920, 1080, 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DiagnosticsOffFrame);

} // namespace

BENCHMARK_MAIN();
