// Resident memory an instance costs: instances are made, prepared and run for a few blocks in a
// child process (so nothing the benchmark program touched before counts), and the child reports
// what its resident set grew by. Counters in MB: "MB_1" (one instance), "MB_16_each" (sixteen in
// one process, per instance) and "MB_16_process" (the child's whole resident set with sixteen,
// the program's own libraries included).
#pragma once

#include "framework/testhost/HeadlessHost.h"
#include "params/ParamIndex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace cv9::bench {

inline long ResidentBytes()
{
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

struct ResidentGrowth {
  long grown = -1; // bytes, -1 when the child failed
  long total = -1;
};

// In a child: `count` instances of Plug at `rate`, every slot Off, each prepared and run for 16
// blocks of 64 frames and one idle tick.
template <class Plug>
ResidentGrowth MeasureInstances(int count, double rate)
{
  int fds[2];
  if (pipe(fds) != 0)
    return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    ResidentGrowth r;
    const long before = ResidentBytes();
    {
      std::vector<std::unique_ptr<iplug::test::HeadlessHost<Plug>>> hosts;
      std::vector<double> left(64, 0.0), right(64, 0.0);
      const std::vector<std::span<double>> inputs{left, right};
      for (int i = 0; i < count; ++i) {
        hosts.push_back(std::make_unique<iplug::test::HeadlessHost<Plug>>());
        hosts.back()->Prepare(rate, 64);
        for (int s = 0; s < cv9::kNumFxSlots; ++s)
          hosts.back()->GetPlug().SetParameterValue(cv9::FxTypeParam(s), 0.0);
        const bool takesInput = hosts.back()->GetPlug().NInChannels() > 0;
        for (int b = 0; b < 16; ++b)
          hosts.back()->Process(64, {}, {}, {}, takesInput ? std::span(inputs) : std::span<const std::span<double>>());
        hosts.back()->Tick();
      }
      r.total = ResidentBytes();
      r.grown = r.total - before;
    }
    const bool written = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  ResidentGrowth r;
  if (pid < 0 || read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
    r = {};
  close(fds[0]);
  if (pid > 0)
    waitpid(pid, nullptr, 0);
  return r;
}

template <class Plug>
void InstanceMemory(benchmark::State& state, double rate)
{
  ResidentGrowth one, sixteen;
  for (auto _ : state) {
    one = MeasureInstances<Plug>(1, rate);
    sixteen = MeasureInstances<Plug>(16, rate);
  }
  if (one.grown < 0 || sixteen.grown < 0) {
    state.SkipWithError("the measuring process failed");
    return;
  }
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["MB_1"] = one.grown / kMB;
  state.counters["MB_16_each"] = sixteen.grown / 16.0 / kMB;
  state.counters["MB_16_process"] = sixteen.total / kMB;
}

// Registers Plugin/Memory/<edition>/{48000,192000} for Plug.
template <class Plug>
bool RegisterInstanceMemory(const char* edition)
{
  for (double rate : {48000.0, 192000.0})
    benchmark::RegisterBenchmark(
        ("Plugin/Memory/" + std::string(edition) + "/" + std::to_string(static_cast<int>(rate))).c_str(),
        InstanceMemory<Plug>, rate)
        ->Iterations(1);
  return true;
}

} // namespace cv9::bench
