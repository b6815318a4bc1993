// One plug-in parameter: its declaration (name, range, step, flags, display texts, shape) and its
// plain value, held atomically so the audio and UI threads may both read and write it.
#pragma once

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/IPlugConstants.h"

namespace iplug {

class IParam {
public:
  enum EParamType { kTypeNone, kTypeEnum, kTypeDouble };

  // Maps between the normalized value (0..1, what hosts automate and store) and the plain value.
  // A parameter owns its own Clone() of the shape it was declared with.
  class Shape {
  public:
    virtual ~Shape() = default;
    virtual Shape* Clone() const = 0;
    virtual void Init(const IParam& param) { (void)param; }
    virtual EDisplayType GetDisplayType() const = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  // min + normalized * (max - min); the inverse answers 0 for a zero range.
  class ShapeLinear : public Shape {
  public:
    Shape* Clone() const override { return new ShapeLinear(*this); }
    EDisplayType GetDisplayType() const override { return kDisplayLinear; }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  // Display precision is derived from the step but never exceeds this many decimals.
  static constexpr int kMaxDisplayPrecision = 6;

  IParam();
  ~IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Enumerated: plain values 0..nEnums-1 in steps of 1, stepped, linear, unit custom, one display
  // text per value (texts beyond nEnums are ignored; values without a text show their number).
  void InitEnum(std::string_view name, int defaultValue, int nEnums, std::string_view label = "", int flags = 0,
                std::string_view group = "", std::initializer_list<std::string_view> texts = {});

  // Continuous.
  void InitDouble(std::string_view name, double defaultValue, double minVal, double maxVal, double step,
                  std::string_view label = "", int flags = 0, std::string_view group = "",
                  const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom);

  // Continuous with label "dB", unit kUnitDB, linear.
  void InitGain(std::string_view name, double defaultValue, double minVal, double maxVal, double step = 0.5,
                int flags = 0, std::string_view group = "");

  // Replaces (or adds) the display text of one enumerated value.
  void SetDisplayText(int value, std::string_view text);

  // --- Value model. Plain values are clamped to min..max; a stepped parameter first rounds to the
  // nearest step (halves away from zero). A NaN plain value becomes the default.
  double Constrain(double value) const;
  double FromNormalized(double normalized) const;
  double ToNormalized(double value) const;

  double Value() const { return mValue.load(std::memory_order_relaxed); }
  double GetNormalized() const { return ToNormalized(Value()); }
  // Stores Constrain(value); notifies nobody.
  void Set(double value) { mValue.store(Constrain(value), std::memory_order_relaxed); }
  // Stores FromNormalized(normalized); notifies nobody.
  void SetNormalized(double normalized) { mValue.store(FromNormalized(normalized), std::memory_order_relaxed); }
  void SetToDefault() { Set(mDefault); }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }

  // --- Display, in the C locale. An enum shows the text of its value; otherwise "%.*f" with the
  // display precision, a negative zero shown without its sign. The label is not included.
  std::string GetDisplay() const { return GetDisplayForValue(Value()); }
  std::string GetDisplayForValue(double plainValue) const;
  // Text to plain value: an exact display text of an enum, else a number. The result is
  // constrained. False (plainValue unchanged) when the text is neither.
  bool StringToValue(std::string_view text, double& plainValue) const;

  // The parameter's description as one JSON object, appended to json:
  // {"id":<idx>, "name":"<name>", "type":"enum"|"float", "min":%f, "max":%f, "default":%f,
  //  "display_type":<shape's display type>, "rate":"control"} -- the name is written as is.
  void GetJSON(std::string& json, int idx) const;

  // --- Declaration getters.
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  EParamType Type() const { return mType; }
  const char* GetTypeName() const;
  EParamUnit Unit() const { return mUnit; }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  // Enumerated parameters: the number of values (max - min + 1); 0 otherwise.
  int NEnums() const;
  // The display text of an enumerated value, or nullptr when it has none.
  const char* GetDisplayText(int value) const;
  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const Shape& GetShape() const { return *mShape; }
  EDisplayType GetDisplayType() const { return mShape->GetDisplayType(); }

  // Decimals shown for a step: multiply by 10 until whole, at most kMaxDisplayPrecision times
  // (0.001 -> 3, 0.5 -> 1, 1 -> 0).
  static int DisplayPrecisionForStep(double step);

private:
  void Init(EParamType type, std::string_view name, double defaultValue, double minVal, double maxVal, double step,
            std::string_view label, int flags, std::string_view group, const Shape& shape, EParamUnit unit);

  EParamType mType = kTypeNone;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  EParamUnit mUnit = kUnitCustom;
  int mFlags = 0;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 0.001;
  double mDefault = 0.0;
  int mDisplayPrecision = 3;
  std::vector<std::string> mDisplayTexts; // index = enumerated value; "" = none
  std::unique_ptr<Shape> mShape;
  std::atomic<double> mValue{0.0};
};

} // namespace iplug
