// Resident memory per instrument instance (InstanceMemory.h). Cases:
// Plugin/Memory/instrument/{48000,192000}.
#include "bench/plugin/InstanceMemory.h"
#include "core/plugin/Corvel9.h"

namespace {

static_assert(!cv9::kCorvel9FxEdition, "compiled as the instrument");

const bool kRegistered = [] {
  for (double rate : {48000.0, 192000.0})
    benchmark::RegisterBenchmark(("Plugin/Memory/instrument/" + std::to_string(static_cast<int>(rate))).c_str(),
                                 cv9::bench::InstanceMemory<cv9::Corvel9>, rate)
        ->Iterations(1);
  return true;
}();

} // namespace
