// Patch documents of the current sound, and applying a document or one of its tones: every value
// is set as a change from the page would set it (the host is told, the engines take it on the next
// block), nothing is echoed per parameter, and the changes go back to the page as one list.
#include "core/plugin/Corvel9Config.h"
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <cmath>

#include "io/BoundedJson.h"
#include "params/ParamIndex.h"
#include "presets/PatchDocument.h"

namespace cv9 {
using nlohmann::json;

namespace {

constexpr double kPatchDuckSeconds = 0.04;

} // namespace

json Corvel9Core::MakePatchDocument() const
{
  return BuildPatchDocument([this](int i) { return Normalized(i); }, kPluginVersionText);
}

json Corvel9Core::MakeToneObject(int toneBase) const
{
  return BuildToneObject([this](int i) { return Normalized(i); }, toneBase);
}

void Corvel9Core::SetParamFromDocument(int paramIdx, double normalized, json& changes)
{
  mPlug.SetParameterValue(paramIdx, normalized);
  changes[std::to_string(paramIdx)] = normalized;
}

int Corvel9Core::ApplyDocumentParams(const json& params, std::span<const ParamKeyEntry> rows, int offset, json& changes)
{
  int set = 0;
  for (const ParamKeyEntry& row : rows) {
    if (const std::optional<double> value = DocumentValue(params, row.key)) {
      SetParamFromDocument(row.paramIdx + offset, *value, changes);
      ++set;
    }
  }
  return set;
}

int Corvel9Core::ResetMissingDocumentParams(const json& params, std::span<const ParamKeyEntry> rows, int offset,
                                            json& changes)
{
  int reset = 0;
  for (const ParamKeyEntry& row : rows) {
    if (DocumentValue(params, row.key))
      continue;
    const int paramIdx = row.paramIdx + offset;
    const iplug::IParam* p = mPlug.GetParam(paramIdx);
    const double normalized = p ? p->GetDefault(true) : 0.0;
    SetParamFromDocument(paramIdx, std::isfinite(normalized) ? std::clamp(normalized, 0.0, 1.0) : 0.0, changes);
    ++reset;
  }
  return reset;
}

void Corvel9Core::MirrorUpperPatchParamsToLower(const json& params, json& changes)
{
  // Documents from before the lower tone had patch settings of its own.
  if (!params.is_object() || params.contains("patch.lower.octaveShift"))
    return;
  for (int k = 0; k < kPatchBlockSize; ++k)
    SetParamFromDocument(kLowerPatchBase + k, Normalized(kUpperPatchBase + k), changes);
}

int Corvel9Core::ApplyToneObject(const json& params, int toneBase, json& changes)
{
  const int syncOffset = toneBase == 0 ? 0 : kLowerToneSyncKeyOffset;
  int set = ApplyDocumentParams(params, kToneParamKeys, toneBase, changes);
  set += ApplyDocumentParams(params, kToneSyncParamKeys, syncOffset, changes);
  ResetMissingDocumentParams(params, kToneSyncParamKeys, syncOffset, changes);
  return set;
}

void Corvel9Core::ApplyPatchObject(const json& patch, json& changes)
{
  const bool locked = static_cast<int>(Plain(kParamFxChainLock)) != 0;
  requestOutputDuck(kPatchDuckSeconds);
  mUpperEngine.allNotesOff();
  mLowerEngine.allNotesOff();
  if (!locked)
    mRack.resetActiveEffects();
  const json& params = ObjectMember(patch, "params");
  const std::span<const ParamKeyEntry> rows(kPatchParamKeys);
  // With the effect-chain lock on, the five slots keep their settings.
  ApplyDocumentParams(params, locked ? rows.first(kPatchKeysBeforeEffects) : rows, 0, changes);
  MirrorUpperPatchParamsToLower(params, changes);
  ResetMissingDocumentParams(params, kPatchSyncParamKeys, 0, changes);
  ApplyToneObject(ObjectMember(ObjectMember(patch, "toneA"), "params"), 0, changes);
  ApplyToneObject(ObjectMember(ObjectMember(patch, "toneB"), "params"), kLowerToneKeyOffset, changes);
}

void Corvel9Core::UpdateBankStateRefs(const json& patchRef, const json& upperRef, const json& lowerRef)
{
  std::lock_guard<std::mutex> lock(mBankStateMutex);
  json state;
  if (mBankStateJson.empty() || !ParseJsonBounded(mBankStateJson, state) || !state.is_object())
    return;
  state["patch"] = patchRef;
  state["upperTone"] = upperRef;
  state["lowerTone"] = lowerRef;
  mBankStateJson = state.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace cv9
