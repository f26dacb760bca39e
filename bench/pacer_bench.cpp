// The frame pacer's wait: how late it wakes for a frame's deadline, and how much CPU a wait costs
// (the spin before the deadline is the only CPU it should use).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "runtime/platform/frame_pacer.hpp"

namespace {

double thread_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration is one frame at 60 fps with 2 ms of work: the rest of the frame is waited out.
void BM_WaitForFrame(benchmark::State& state) {
    std::vector<double> late_us, cpu_us;
    double deadline = rt::monotonic_seconds();
    for (auto _ : state) {
        const double work_until = rt::monotonic_seconds() + 0.002;
        while (rt::monotonic_seconds() < work_until) {
        }
        deadline += 1.0 / 60;
        const double cpu0 = thread_cpu_s();
        rt::wait_until(deadline);
        const double now = rt::monotonic_seconds();
        cpu_us.push_back((thread_cpu_s() - cpu0) * 1e6);
        late_us.push_back((now - deadline) * 1e6);
        if (now - deadline > 0.005) deadline = now;  // a long preemption: start counting again
    }
    auto pct = [](std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)))];
    };
    state.counters["late_p50_us"] = pct(late_us, 0.5);
    state.counters["late_p99_us"] = pct(late_us, 0.99);
    state.counters["wait_cpu_p50_us"] = pct(cpu_us, 0.5);
    state.counters["wait_cpu_p99_us"] = pct(cpu_us, 0.99);
}

}  // namespace

BENCHMARK(BM_WaitForFrame)->Iterations(300)->Unit(benchmark::kMillisecond);
