// The two editions' configurations.
#include "core/plugin/Corvel9Config.h"

#include "params/ParamIndex.h"

namespace cv9 {

// Only the names, unique ID, plug-in type, channel layout, MIDI flags and editor sizes depend on
// fxEdition.
iplug::Config MakeCorvel9Config(bool fxEdition)
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  // Stereo in and out for the effect; no audio input and two outputs for the instrument.
  c.channelIOStr = fxEdition ? "2-2" : "0-2";
  c.pluginName = fxEdition ? "Corvel-9 FX" : "Corvel-9";
  c.productName = c.pluginName;
  c.mfrName = "Veltrane";
  c.vendorVersion = kPluginVersion;
  c.uniqueID = fxEdition ? iplug::MakeFourCC("C9fx") : iplug::MakeFourCC("Crv9");
  c.mfrID = iplug::MakeFourCC("Vltr");
  c.latency = 0;
  c.plugDoesMidiIn = !fxEdition;
  c.plugDoesMidiOut = !fxEdition;
  c.plugDoesMPE = false;
  c.plugDoesChunks = false;
  c.plugType = fxEdition ? iplug::kPlugTypeEffect : iplug::kPlugTypeInstrument;
  c.plugHasUI = true;
  c.editorWidth = fxEdition ? 900 : 1180;
  c.editorHeight = fxEdition ? 200 : 760;
  // Equal min and max pin the effect's editor at 900 by 200; the instrument's grows from 910 by
  // 650.
  c.minWidth = fxEdition ? 900 : 910;
  c.maxWidth = fxEdition ? 900 : 100000;
  c.minHeight = fxEdition ? 200 : 650;
  c.maxHeight = fxEdition ? 200 : 100000;
  c.hostResize = true;
  return c;
}

} // namespace cv9
