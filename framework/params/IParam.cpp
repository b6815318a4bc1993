// IParam: declaration, constrained atomic value, C-locale display texts and the JSON line.
#include "framework/params/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/CLocale.h"

namespace iplug {

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const
{
  return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  const double range = param.GetRange();
  // A zero range (min equal to max) answers 0 instead of dividing by zero, so a parameter with one
  // possible value always normalizes to 0.
  return range != 0.0 ? (value - param.GetMin()) / range : 0.0;
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

int IParam::DisplayPrecisionForStep(double step)
{
  step = std::fabs(step);
  int precision = 0;
  // Example: step 0.25 becomes 2.5, then 25, giving precision 2. A NaN or infinite step stops at
  // once with 0, and a step that never becomes whole, such as a third, stops at
  // kMaxDisplayPrecision.
  while (std::isfinite(step) && step != std::floor(step) && precision < kMaxDisplayPrecision) {
    step *= 10.0;
    ++precision;
  }
  return precision;
}

void IParam::Init(EParamType type, std::string_view name, double defaultValue, double minVal, double maxVal,
                  double step, std::string_view label, int flags, std::string_view group, const Shape& shape,
                  EParamUnit unit)
{
  mType = type;
  mName = name;
  mLabel = label;
  mGroup = group;
  mUnit = unit;
  mFlags = flags;
  // Swapped bounds are put in order here, so the std::clamp in Constrain always gets min <= max.
  mMin = std::min(minVal, maxVal);
  mMax = std::max(minVal, maxVal);
  mStep = step;
  mDisplayPrecision = DisplayPrecisionForStep(step);
  // The parameter keeps its own clone. The shape's Init sees the type, range and step already set,
  // but not yet the default.
  mShape.reset(shape.Clone());
  mShape->Init(*this);
  mDefault = mMin; // so that Constrain's NaN fallback is defined while the default is set
  mDefault = Constrain(defaultValue);
  // The value starts at the constrained default, so a default outside the range or off the step is
  // corrected before anyone reads it.
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitEnum(std::string_view name, int defaultValue, int nEnums, std::string_view label, int flags,
                      std::string_view group, std::initializer_list<std::string_view> texts)
{
  // An nEnums below 1 becomes one value, so max (n - 1) never falls below min 0. Example: nEnums 3
  // gives plain values 0, 1 and 2, forced stepped with step 1.
  const int n = std::max(nEnums, 1);
  Init(kTypeEnum, name, defaultValue, 0.0, n - 1, 1.0, label, flags | kFlagStepped, group, ShapeLinear(), kUnitCustom);
  // All n texts are first reset to empty, so texts from an earlier declaration don't survive.
  // Texts then fill values 0 upward.
  mDisplayTexts.assign(static_cast<std::size_t>(n), std::string());
  int value = 0;
  for (std::string_view text : texts) {
    if (value >= n)
      break;
    mDisplayTexts[static_cast<std::size_t>(value++)] = text;
  }
}

void IParam::InitDouble(std::string_view name, double defaultValue, double minVal, double maxVal, double step,
                        std::string_view label, int flags, std::string_view group, const Shape& shape, EParamUnit unit)
{
  Init(kTypeDouble, name, defaultValue, minVal, maxVal, step, label, flags, group, shape, unit);
  // Drops enum texts from any earlier InitEnum, so GetDisplayText and StringToValue cannot match
  // them.
  mDisplayTexts.clear();
}

void IParam::InitGain(std::string_view name, double defaultValue, double minVal, double maxVal, double step, int flags,
                      std::string_view group)
{
  InitDouble(name, defaultValue, minVal, maxVal, step, "dB", flags, group, ShapeLinear(), kUnitDB);
}

void IParam::SetDisplayText(int value, std::string_view text)
{
  if (value < 0)
    return;
  // Growing the list leaves empty texts for any skipped values, and those values show their
  // number.
  if (static_cast<std::size_t>(value) >= mDisplayTexts.size())
    mDisplayTexts.resize(static_cast<std::size_t>(value) + 1);
  mDisplayTexts[static_cast<std::size_t>(value)] = text;
}

double IParam::Constrain(double value) const
{
  // A NaN would otherwise pass the clamp and reach the engines (a corrupt host chunk, a broken
  // shape): the default is the one value known to be sound.
  if (std::isnan(value))
    return mDefault;
  // Rounds to multiples of the step counted from zero, not from min. Example: step 0.5 and value
  // 1.3 give round(2.6) = 3, so 1.5, which is then clamped.
  if (GetStepped() && mStep > 0.0)
    value = std::round(value / mStep) * mStep; // std::round: halves away from zero
  return std::clamp(value, mMin, mMax);
}

double IParam::FromNormalized(double normalized) const
{
  // Constraining the shape's output keeps a shape that overshoots inside min..max, and a NaN from
  // it becomes the default.
  return Constrain(mShape->NormalizedToValue(normalized, *this));
}

double IParam::ToNormalized(double value) const
{
  const double n = mShape->ValueToNormalized(Constrain(value), *this);
  // A NaN from the shape maps to 0, and the clamp keeps any overshoot inside 0..1.
  if (std::isnan(n))
    return 0.0;
  return std::clamp(n, 0.0, 1.0);
}

// Example: min 0 and max 2 give 3 values. lround absorbs floating-point error in the difference.
int IParam::NEnums() const { return mType == kTypeEnum ? static_cast<int>(std::lround(mMax - mMin)) + 1 : 0; }

const char* IParam::GetDisplayText(int value) const
{
  if (value < 0 || static_cast<std::size_t>(value) >= mDisplayTexts.size())
    return nullptr;
  const std::string& text = mDisplayTexts[static_cast<std::size_t>(value)];
  // An empty text counts as no text, so callers fall back to printing the number.
  return text.empty() ? nullptr : text.c_str();
}

const char* IParam::GetTypeName() const
{
  switch (mType) {
  case kTypeEnum:
    return "enum";
  case kTypeDouble:
    return "float";
  case kTypeNone:
    break;
  }
  return "none";
}

std::string IParam::GetDisplayForValue(double plainValue) const
{
  const double value = Constrain(plainValue);
  if (mType == kTypeEnum) {
    if (const char* text = GetDisplayText(static_cast<int>(value)))
      return text;
  }
  std::string out = cv9::platform::FormatC("%.*f", mDisplayPrecision, value);
  // A value that rounds to zero from below prints "-0.00"; hosts should see "0.00".
  if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos)
    out.erase(0, 1);
  return out;
}

bool IParam::StringToValue(std::string_view text, double& plainValue) const
{
  // Display texts are tried before parsing a number, and the first index whose text matches wins
  // when texts repeat.
  for (std::size_t i = 0; i < mDisplayTexts.size(); ++i) {
    if (!mDisplayTexts[i].empty() && mDisplayTexts[i] == text) {
      plainValue = Constrain(static_cast<double>(i));
      return true;
    }
  }
  const std::string copy(text); // NUL-terminated for the parser
  const char* end = nullptr;
  const double parsed = cv9::platform::ParseDoubleC(copy.c_str(), &end);
  // Fails only when nothing was parsed or the result is NaN. End is not compared with the text's
  // end, so characters after a leading number are not rejected here.
  if (end == copy.c_str() || std::isnan(parsed))
    return false;
  plainValue = Constrain(parsed);
  return true;
}

void IParam::GetJSON(std::string& json, int idx) const
{
  json += cv9::platform::FormatC(
      "{\"id\":%i, \"name\":\"%s\", \"type\":\"%s\", \"min\":%f, \"max\":%f, \"default\":%f, "
      "\"display_type\":%i, \"rate\":\"control\"}",
      idx, mName.c_str(), GetTypeName(), mMin, mMax, mDefault, static_cast<int>(GetDisplayType()));
}

} // namespace iplug
