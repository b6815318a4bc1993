// The host state chunk: the sound and controller values, the page's bank-state text, the open
// MIDI port names and a small JSON for the LFO sync settings and their controllers. Reading checks
// every length and value before anything changes: a damaged or crafted project is refused whole,
// never half applied. No JSON document is built on these paths (see DocumentFreeJson.h).
#include "core/plugin/Corvel9Core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include <nlohmann/json.hpp>

#include "io/DocumentFreeJson.h"
#include "editor/bridge/SettingsFiles.h"
#include "params/ParamIndex.h"
#include "presets/ParamKeyTables.h"

namespace cv9 {

namespace {

constexpr int kNumStateValues = 362;
constexpr int kStateJsonVersion = 2;

constexpr const char* kActionKeys[CcMapState::kNumActions] = {"patchPrev", "patchNext"};
// The actions in the byte order of their keys.
constexpr int kActionKeyOrder[CcMapState::kNumActions] = {1, 0};

// Parameters 0..180, then 189..369: the value block skips the LFO sync settings and their
// controllers.
constexpr int StateValueParam(int i) { return i <= 180 ? i : i + 8; }

// One length-prefixed text at pos. Missing (fewer than 4 bytes left: a chunk of an earlier version
// ends there) or bad (a length below 0 or beyond the chunk: the chunk is refused); 64-bit
// arithmetic so no length can wrap.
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

// The state JSON's members as they are heard; used only when the whole text parsed.
class StateJsonVisitor final : public FlatJsonVisitor {
public:
  explicit StateJsonVisitor(Corvel9Core::StateJsonValues& values) : mValues(values) {}

  void Member(std::string_view key) override
  {
    // A member named again replaces the earlier one whole.
    if (key == "params")
      for (std::size_t r = 0; r < kStateSyncParamKeys.size(); ++r)
        mFound[r] = false;
    else if (key == "ccMap")
      mValues.syncCc.fill(-1.0);
    else if (key == "ccActions")
      mValues.actionCc.fill(-1);
  }
  void InnerValue(std::string_view outer, std::string_view key, const FlatJsonValue& v) override
  {
    if (outer == "params" || outer == "ccMap") {
      for (std::size_t r = 0; r < kStateSyncParamKeys.size(); ++r) {
        if (key != kStateSyncParamKeys[r].key)
          continue;
        if (outer == "params") {
          mFound[r] = v.IsNumber() && std::isfinite(v.number);
          if (mFound[r])
            mNormalized[r] = std::clamp(v.number, 0.0, 1.0);
        } else {
          mValues.syncCc[r] = IntegerIn(v, 0, 127) ? static_cast<double>(v.integer) : -1.0;
        }
      }
    } else if (outer == "ccActions") {
      for (int a = 0; a < CcMapState::kNumActions; ++a)
        if (key == kActionKeys[a])
          mValues.actionCc[static_cast<std::size_t>(a)] =
              IntegerIn(v, 0, CcMapState::kMaxMappedCc) ? static_cast<std::int32_t>(v.integer) : -1;
    }
  }
  // The sync values heard, over the defaults already in place.
  void TakeSyncValues()
  {
    for (std::size_t r = 0; r < kStateSyncParamKeys.size(); ++r)
      if (mFound[r])
        mValues.syncNormalized[r] = mNormalized[r];
  }

private:
  static bool IntegerIn(const FlatJsonValue& v, std::int64_t lo, std::int64_t hi)
  {
    return v.kind == FlatJsonValue::kInteger && v.fitsInt64 && v.integer >= lo && v.integer <= hi;
  }

  Corvel9Core::StateJsonValues& mValues;
  std::array<bool, kStateSyncParamKeys.size()> mFound{};
  std::array<double, kStateSyncParamKeys.size()> mNormalized{};
};

// The bank-state text's "expandedTones" (true only when it is the boolean true).
class ExpandedTonesVisitor final : public FlatJsonVisitor {
public:
  void TopValue(std::string_view key, const FlatJsonValue& v) override
  {
    if (key == "expandedTones")
      expanded = v.kind == FlatJsonValue::kBool && v.boolean;
  }
  bool expanded = false;
};

// A number as the JSON library writes it, so the text stays what earlier versions wrote. A single
// number holds no tree: its destruction allocates nothing.
void AppendJsonNumber(std::string& out, double v) { out += nlohmann::json(v).dump(); }

// The indexes of rows in the byte order of their keys (the order a JSON object's keys are written in).
template <class Row, std::size_t N>
std::array<std::size_t, N> KeyOrder(const std::array<Row, N>& rows, const char* Row::*key)
{
  std::array<std::size_t, N> order{};
  for (std::size_t i = 0; i < N; ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return std::string_view(rows[x].*key) < std::string_view(rows[y].*key);
  });
  return order;
}

// One member "key":value of an object being written; a comma before all but the first.
void AppendMember(std::string& out, bool& first, std::string_view key)
{
  if (!first)
    out += ',';
  first = false;
  out += '"';
  out += key;
  out += "\":";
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
  ExpandedTonesVisitor visitor;
  return ReadFlatJson(bankStateJson, visitor) && visitor.expanded;
}

std::string Corvel9Core::BuildStateJson() const
{
  std::string ccMap;
  std::string params;
  bool firstCc = true;
  bool firstParam = true;
  for (const std::size_t r : KeyOrder(kStateSyncParamKeys, &ParamKeyEntry::key)) {
    const ParamKeyEntry& row = kStateSyncParamKeys[r];
    AppendMember(params, firstParam, row.key);
    AppendJsonNumber(params, Normalized(row.paramIdx));
    const double cc = std::round(Plain(CcMapParam(row.paramIdx)));
    if (cc >= 0.0 && cc <= 127.0) {
      AppendMember(ccMap, firstCc, row.key);
      ccMap += std::to_string(static_cast<int>(cc));
    }
  }
  std::string actions;
  bool firstAction = true;
  for (const int a : kActionKeyOrder) {
    const int cc = mCcMap.actionCc[a].load(std::memory_order_relaxed);
    if (cc >= 0 && cc <= 127) {
      AppendMember(actions, firstAction, kActionKeys[a]);
      actions += std::to_string(cc);
    }
  }
  std::string doc = "{";
  bool first = true;
  if (!actions.empty()) {
    AppendMember(doc, first, "ccActions");
    doc += '{' + actions + '}';
  }
  if (!ccMap.empty()) {
    AppendMember(doc, first, "ccMap");
    doc += '{' + ccMap + '}';
  }
  AppendMember(doc, first, "params");
  doc += '{' + params + '}';
  AppendMember(doc, first, "v");
  doc += std::to_string(kStateJsonVersion);
  doc += '}';
  return doc;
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

void Corvel9Core::ApplySizeLimits()
{
  if (mBuild.fxEdition)
    mPlug.SetSizeConstraints(kFxEditorWidth, kFxEditorWidth, kFxEditorHeight, kFxEditorHeight);
  else
    mPlug.SetSizeConstraints(kEditorMinWidth, kEditorMaxSize,
                             mExpandedTones ? kEditorMinHeightExpanded : kEditorMinHeight, kEditorMaxSize);
  PushTrackingLimits();
}

// Everything a chunk holds, read and checked before any of it is applied.
struct Corvel9Core::StateChunkFields {
  std::array<double, kNumStateValues> values{};
  // Fields of later versions; an earlier chunk ends before them.
  bool hasBank = false;
  std::string bank;
  bool expandedTones = false;
  bool hasPorts = false;
  std::string inName;
  std::string outName;
  StateJsonValues json;
  std::int64_t end = 0;
};

bool Corvel9Core::ReadStateChunk(const iplug::IByteChunk& chunk, int startPos, StateChunkFields& f) const
{
  const std::int64_t size = chunk.Size();
  std::int64_t pos = startPos < 0 ? size : std::min<std::int64_t>(startPos, size);
  if (size - pos < 8 * static_cast<std::int64_t>(kNumStateValues))
    return false;
  for (int i = 0; i < kNumStateValues; ++i) {
    double v = 0.0;
    chunk.Get(&v, static_cast<int>(pos));
    pos += 8;
    const iplug::IParam* p = mPlug.GetParam(StateValueParam(i));
    if (!p || !std::isfinite(v))
      return false;
    // A build that ranges a parameter a little differently, or a host that rounds a normalized
    // value past 1, must not cost a project its sound: such a value is clamped. One further out
    // than the range is wide is not a value of this parameter, and the chunk is refused.
    const double lo = p->GetMin();
    const double hi = p->GetMax();
    const double width = hi - lo;
    if (v < lo - width || v > hi + width)
      return false;
    f.values[static_cast<std::size_t>(i)] = std::clamp(v, lo, hi);
  }

  std::optional<std::string_view> json;
  std::string jsonText;
  switch (ReadText(chunk, pos, f.bank)) {
  case TextRead::kBad:
    return false;
  case TextRead::kMissing:
    break;
  case TextRead::kOk:
    f.hasBank = true;
    f.expandedTones = ReadExpandedTones(f.bank);
    switch (ReadText(chunk, pos, f.inName)) {
    case TextRead::kBad:
      return false;
    case TextRead::kMissing:
      break;
    case TextRead::kOk:
      // The output name always follows the input name.
      if (ReadText(chunk, pos, f.outName) != TextRead::kOk)
        return false;
      f.hasPorts = true;
      const TextRead jsonRead = ReadText(chunk, pos, jsonText);
      if (jsonRead == TextRead::kBad)
        return false;
      if (jsonRead == TextRead::kOk)
        json = jsonText;
      break;
    }
    break;
  }
  f.json = ParseStateJson(json);
  f.end = pos;
  return true;
}

int Corvel9Core::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  // Everything that can fail (memory included) happens before the first change.
  StateChunkFields f;
  if (!ReadStateChunk(chunk, startPos, f))
    return -1;

  for (int i = 0; i < kNumStateValues; ++i)
    if (iplug::IParam* p = mPlug.GetParam(StateValueParam(i)))
      p->Set(f.values[static_cast<std::size_t>(i)]);
  for (int i = 0; i < kNumParams; ++i)
    mPlug.OnParamChange(i, iplug::kPresetRecall);
  mResendAllToUI.store(true, std::memory_order_release);

  RebuildCcLookup(false);
  if (mBuild.api == iplug::kAPIVST3) {
    ResetStoredEditorSize();
    if (!mBuild.fxEdition)
      mPlug.SetEditorSize(kEditorDefaultWidth, kEditorDefaultHeight);
  }
  {
    std::lock_guard<std::mutex> lock(mBankStateMutex);
    mBankStateJson.swap(f.bank);
  }
  mExpandedTones = f.expandedTones;
  ApplySizeLimits();
  if (f.hasBank) {
    mRestoreInName.swap(f.inName);
    mRestoreOutName.swap(f.outName);
    mMidiPortRestorePending = f.hasPorts;
  }
  ApplyStateJson(f.json);
  return static_cast<int>(f.end);
}

Corvel9Core::StateJsonValues Corvel9Core::ParseStateJson(std::optional<std::string_view> json) const
{
  StateJsonValues values;
  for (std::size_t r = 0; r < kStateSyncParamKeys.size(); ++r)
    if (const iplug::IParam* p = mPlug.GetParam(kStateSyncParamKeys[r].paramIdx))
      values.syncNormalized[r] = p->GetDefault(true);
  values.syncCc.fill(-1.0);
  values.actionCc.fill(-1);
  if (!json)
    return values;
  StateJsonValues heard = values;
  StateJsonVisitor visitor(heard);
  // A text that does not parse counts as missing.
  if (ReadFlatJson(*json, visitor)) {
    visitor.TakeSyncValues();
    return heard;
  }
  return values;
}

void Corvel9Core::ApplyStateJson(const StateJsonValues& values)
{
  for (std::size_t r = 0; r < kStateSyncParamKeys.size(); ++r) {
    const int paramIdx = kStateSyncParamKeys[r].paramIdx;
    iplug::IParam* sync = mPlug.GetParam(paramIdx);
    iplug::IParam* cc = mPlug.GetParam(CcMapParam(paramIdx));
    if (!sync || !cc)
      continue;
    sync->SetNormalized(values.syncNormalized[r]);
    OnParamChange(paramIdx);
    cc->Set(values.syncCc[r]);
  }
  for (int a = 0; a < CcMapState::kNumActions; ++a) {
    mCcMap.actionCc[a].store(values.actionCc[static_cast<std::size_t>(a)], std::memory_order_relaxed);
    mCcMap.actionLastValue[a].store(-1, std::memory_order_relaxed);
  }
  RebuildCcLookup(false);
}

} // namespace cv9
