// Resident memory per instrument instance (InstanceMemory.h). Cases:
// Plugin/Memory/instrument/{48000,192000}.
#include "bench/plugin/InstanceMemory.h"
#include "core/plugin/Corvel9.h"

namespace {

static_assert(!cv9::kCorvel9FxEdition, "compiled as the instrument");

const bool kRegistered = cv9::bench::RegisterInstanceMemory<cv9::Corvel9>("instrument");

} // namespace
