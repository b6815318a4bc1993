// Enumerations and flags shared by the framework layer: parameter sources, units, flags, display
// types and the host numbers the product tells apart.
#pragma once

namespace iplug {

// Who caused a parameter change; handed to OnParamChange / OnParamChangeUI / OnParamReset.
enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kUnknown };

// Units a parameter may declare; only these are used.
enum EParamUnit { kUnitCustom, kUnitFrequency, kUnitDB };

// Parameter flags (bit mask).
enum EParamFlags { kFlagsNone = 0, kFlagCannotAutomate = 1 << 0, kFlagStepped = 1 << 1 };

// How a host should draw a parameter's value axis. The numbers are fixed by the host-side
// convention: 0 linear, 1 logarithmic, 6 cube root.
enum EDisplayType { kDisplayLinear = 0, kDisplayLog = 1, kDisplayCubeRoot = 6 };

// Host identities; the numbers are the conventional host codes of the plug-in world.
enum EHost { kHostUnknown = 0, kHostLogic = 21, kHostStandalone = 24, kHostBitwig = 34 };

// Largest number of SysEx bytes one SysExData record carries.
constexpr int kSysExDataMaxBytes = 512;

} // namespace iplug
