// Resident memory per effect-only instance (InstanceMemory.h). Cases: Plugin/Memory/fx/{48000,192000}.
// Compiled with the effect-only edition's build macros.
#include "bench/plugin/InstanceMemory.h"
#include "core/plugin/Corvel9.h"

namespace {

static_assert(cv9::kCorvel9FxEdition, "compiled as the effect-only edition");

const bool kRegistered = cv9::bench::RegisterInstanceMemory<cv9::Corvel9>("fx");

} // namespace
