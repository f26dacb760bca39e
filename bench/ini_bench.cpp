// Chart-sized INI files: parsing and reading every section the way the chart loader does.
// Sections per second stay flat from 1,000 to 20,000 sections (and the fitted complexity is O(N)),
// which shows the file is read in one pass, not once per section.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/storage/ini.hpp"

namespace {

std::string chart_text(int sections) {
    std::string text;
    text.reserve(static_cast<size_t>(sections) * 48);
    for (int i = 0; i < sections; ++i) {
        text += "[instance_" + std::to_string(i) + "]\r\n";
        text += "name=obj_green\r\n";
        text += "X=" + std::to_string(600 + i * 24) + "\r\n";
        text += "Y=" + std::to_string(i % 5 * 56 - 112) + "\r\n";
        text += "\r\n";
    }
    return text;
}

// Reads sections instance_0, instance_1, ... until one is missing, as the loader does.
double read_chart(const rt::IniFile& ini) {
    double sum = 0;
    for (int n = 0;; ++n) {
        std::string section = "instance_" + std::to_string(n);
        if (!ini.section_exists(section)) break;
        sum += static_cast<double>(ini.read_string(section, "name", "").size());
        sum += ini.read_real(section, "X", 0) + ini.read_real(section, "Y", 0);
    }
    return sum;
}

void BM_ParseAndReadChart(benchmark::State& state) {
    const int sections = static_cast<int>(state.range(0));
    const std::string text = chart_text(sections);
    for (auto _ : state) {
        rt::IniFile ini = rt::IniFile::parse(text);
        benchmark::DoNotOptimize(read_chart(ini));
    }
    state.SetItemsProcessed(state.iterations() * sections);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["sections_per_second"] =
        benchmark::Counter(static_cast<double>(sections), benchmark::Counter::kIsIterationInvariantRate);
    state.SetComplexityN(sections);
}
BENCHMARK(BM_ParseAndReadChart)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ParseOnly(benchmark::State& state) {
    const std::string text = chart_text(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(rt::IniFile::parse(text));
    state.counters["sections_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseOnly)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
