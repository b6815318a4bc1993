// The host state chunk: the sound and controller values, the page's bank-state text, the open
// MIDI port names and a small JSON for the LFO sync settings and their controllers. Reading checks
// every length and value: a crafted project must never crash the host or leave bad values.
#include "core/plugin/Corvel9Core.h"

#include <cmath>
#include <cstdint>
#include <new>

#include <nlohmann/json.hpp>

#include "io/BoundedJson.h"
#include "editor/bridge/SettingsFiles.h"
#include "params/ParamIndex.h"
#include "presets/ParamKeyTables.h"

namespace cv9 {

namespace {

constexpr int kNumStateValues = 362;
constexpr int kStateJsonVersion = 2;

constexpr const char* kActionKeys[CcMapState::kNumActions] = {"patchPrev", "patchNext"};

// Parameters 0..180, then 189..369: the value block skips the LFO sync settings and their
// controllers.
constexpr int StateValueParam(int i) { return i <= 180 ? i : i + 8; }

// One length-prefixed text at pos. Missing (fewer than 4 bytes left) and bad (a length below 0 or
// beyond the chunk) both end the reading there; 64-bit arithmetic so no length can wrap.
enum class TextRead { kOk, kMissing, kBad };

TextRead ReadText(const iplug::IByteChunk& chunk, std::int64_t& pos, std::string& out)
{
  const std::int64_t size = chunk.Size();
  if (pos < 0 || size - pos < 4)
    return TextRead::kMissing;
  std::int32_t n = 0;
  if (chunk.Get(&n, static_cast<int>(pos)) < 0)
    return TextRead::kMissing;
  const std::int64_t start = pos + 4;
  if (n < 0 || static_cast<std::int64_t>(n) > size - start)
    return TextRead::kBad;
  out.assign(reinterpret_cast<const char*>(chunk.GetData()) + start, static_cast<std::size_t>(n));
  pos = start + n;
  return TextRead::kOk;
}

// Any integer-valued JSON number, as a 64-bit value.
std::optional<std::int64_t> JsonInteger(const nlohmann::json& j)
{
  if (j.is_number_integer())
    return j.get<std::int64_t>();
  return std::nullopt;
}

} // namespace

std::string Corvel9Core::BankStateJson() const
{
  std::lock_guard<std::mutex> lock(mBankStateMutex);
  return mBankStateJson;
}

void Corvel9Core::SetBankStateJson(std::string text)
{
  std::lock_guard<std::mutex> lock(mBankStateMutex);
  mBankStateJson = std::move(text);
}

bool Corvel9Core::ReadExpandedTones(std::string_view bankStateJson)
{
  nlohmann::json doc;
  if (!ParseJsonBounded(bankStateJson, doc) || !doc.is_object())
    return false;
  const auto it = doc.find("expandedTones");
  return it != doc.end() && it->is_boolean() && it->get<bool>();
}

std::string Corvel9Core::BuildStateJson() const
{
  nlohmann::json params = nlohmann::json::object();
  nlohmann::json ccMap = nlohmann::json::object();
  for (const ParamKeyEntry& row : kStateSyncParamKeys) {
    params[row.key] = Normalized(row.paramIdx);
    const double cc = std::round(Plain(CcMapParam(row.paramIdx)));
    if (cc >= 0.0 && cc <= 127.0)
      ccMap[row.key] = static_cast<int>(cc);
  }
  nlohmann::json actions = nlohmann::json::object();
  for (int a = 0; a < CcMapState::kNumActions; ++a) {
    const int cc = mCcMap.actionCc[a].load(std::memory_order_relaxed);
    if (cc >= 0 && cc <= 127)
      actions[kActionKeys[a]] = cc;
  }
  nlohmann::json doc = nlohmann::json::object();
  doc["v"] = kStateJsonVersion;
  doc["params"] = std::move(params);
  if (!ccMap.empty())
    doc["ccMap"] = std::move(ccMap);
  if (!actions.empty())
    doc["ccActions"] = std::move(actions);
  return doc.dump();
}

bool Corvel9Core::SerializeState(iplug::IByteChunk& chunk) const
{
  // The texts are made before anything is written; a chunk that cannot grow, or texts that cannot
  // be made, leave the chunk as it was and answer false.
  const int start = chunk.Size();
  try {
    const std::string bank = BankStateJson();
    std::string in;
    std::string out;
    OpenMidiPortNames(in, out);
    const std::string json = BuildStateJson();
    bool written = true;
    for (int i = 0; i < kNumStateValues && written; ++i) {
      const double v = Plain(StateValueParam(i));
      written = chunk.Put(&v) != 0;
    }
    written = written && chunk.PutStr(bank) != 0 && chunk.PutStr(in) != 0 && chunk.PutStr(out) != 0 &&
              chunk.PutStr(json) != 0;
    if (written)
      return true;
  } catch (const std::bad_alloc&) {}
  chunk.Resize(start);
  return false;
}

void Corvel9Core::SetParamFromState(int paramIdx, double plainValue)
{
  iplug::IParam* p = mPlug.GetParam(paramIdx);
  if (!p)
    return;
  if (std::isfinite(plainValue))
    p->Set(plainValue);
  else
    p->SetToDefault();
}

void Corvel9Core::ApplySizeLimits()
{
  if (mBuild.fxEdition)
    mPlug.SetSizeConstraints(kFxEditorWidth, kFxEditorWidth, kFxEditorHeight, kFxEditorHeight);
  else
    mPlug.SetSizeConstraints(kEditorMinWidth, kEditorMaxSize,
                             mExpandedTones ? kEditorMinHeightExpanded : kEditorMinHeight, kEditorMaxSize);
  PushTrackingLimits();
}

int Corvel9Core::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  const std::int64_t size = chunk.Size();
  std::int64_t pos = startPos < 0 ? size : std::min<std::int64_t>(startPos, size);

  bool cutShort = false;
  for (int i = 0; i < kNumStateValues; ++i) {
    double v = 0.0;
    if (size - pos < 8 || chunk.Get(&v, static_cast<int>(pos)) < 0) {
      cutShort = true;
      break;
    }
    pos += 8;
    SetParamFromState(StateValueParam(i), v);
  }

  for (int i = 0; i < kNumParams; ++i)
    mPlug.OnParamChange(i, iplug::kPresetRecall);
  mResendAllToUI.store(true, std::memory_order_release);
  if (cutShort)
    return -1;

  RebuildCcLookup(false);
  if (mBuild.api == iplug::kAPIVST3) {
    ResetStoredEditorSize();
    if (!mBuild.fxEdition)
      mPlug.SetEditorSize(kEditorDefaultWidth, kEditorDefaultHeight);
  }

  std::string bank;
  if (ReadText(chunk, pos, bank) != TextRead::kOk) {
    SetBankStateJson({});
    mExpandedTones = false;
    ApplySizeLimits();
    ReadCcMapState(std::nullopt);
    return static_cast<int>(pos);
  }
  mExpandedTones = ReadExpandedTones(bank);
  SetBankStateJson(std::move(bank));
  ApplySizeLimits();

  std::string inName;
  if (ReadText(chunk, pos, inName) != TextRead::kOk) {
    mRestoreInName.clear();
    mRestoreOutName.clear();
    mMidiPortRestorePending = false;
    ReadCcMapState(std::nullopt);
    return static_cast<int>(pos);
  }
  mRestoreInName = std::move(inName);
  std::string outName;
  const TextRead outRead = ReadText(chunk, pos, outName);
  mRestoreOutName = outRead == TextRead::kOk ? std::move(outName) : std::string();
  mMidiPortRestorePending = true;
  if (outRead != TextRead::kOk) {
    ReadCcMapState(std::nullopt);
    return -1;
  }

  std::string json;
  if (ReadText(chunk, pos, json) != TextRead::kOk) {
    ReadCcMapState(std::nullopt);
    return static_cast<int>(pos);
  }
  ReadCcMapState(json);
  return static_cast<int>(pos);
}

void Corvel9Core::ReadCcMapState(std::optional<std::string_view> json)
{
  nlohmann::json doc;
  if (json && !ParseJsonBounded(*json, doc))
    doc = nlohmann::json();
  const auto member = [&doc](const char* name) -> const nlohmann::json* {
    if (!doc.is_object())
      return nullptr;
    const auto it = doc.find(name);
    return it != doc.end() && it->is_object() ? &*it : nullptr;
  };
  const nlohmann::json* params = member("params");
  const nlohmann::json* ccMap = member("ccMap");
  const nlohmann::json* actions = member("ccActions");

  for (const ParamKeyEntry& row : kStateSyncParamKeys) {
    iplug::IParam* p = mPlug.GetParam(row.paramIdx);
    double n = p->GetDefault(true);
    if (params) {
      const auto it = params->find(row.key);
      if (it != params->end() && it->is_number()) {
        const double found = it->get<double>();
        if (std::isfinite(found))
          n = std::clamp(found, 0.0, 1.0);
      }
    }
    p->SetNormalized(n);
    OnParamChange(row.paramIdx);

    double cc = -1.0;
    if (ccMap) {
      const auto it = ccMap->find(row.key);
      if (it != ccMap->end())
        if (const auto v = JsonInteger(*it); v && *v >= 0 && *v <= 127)
          cc = static_cast<double>(*v);
    }
    mPlug.GetParam(CcMapParam(row.paramIdx))->Set(cc);
  }

  for (int a = 0; a < CcMapState::kNumActions; ++a) {
    std::int32_t cc = -1;
    if (actions) {
      const auto it = actions->find(kActionKeys[a]);
      if (it != actions->end())
        if (const auto v = JsonInteger(*it); v && *v >= 0 && *v <= CcMapState::kMaxMappedCc)
          cc = static_cast<std::int32_t>(*v);
    }
    mCcMap.actionCc[a].store(cc, std::memory_order_relaxed);
    mCcMap.actionLastValue[a].store(-1, std::memory_order_relaxed);
  }

  RebuildCcLookup(false);
}

} // namespace cv9
