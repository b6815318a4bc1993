// The numbers of the messages between the page and the plug-in (the page's SAMFUI and the
// plug-in's SAMFD carry them), with the direction each one travels.
#pragma once

namespace cv9 {

enum MsgTag : int {
  kMsgTagResizeEditor = 100,          // page -> plug-in: int32 width, int32 height (logical pixels)
  kMsgTagBankState = 200,             // page -> plug-in: the bank-state JSON text
  kMsgTagBankStateRestore = 201,      // plug-in -> page: the stored bank-state text
  kMsgTagPresetAction = 202,          // page -> plug-in: JSON {"operation", ...}
  kMsgTagPresetActionResult = 203,    // plug-in -> page: an operation reply
  kMsgTagPresetLibrary = 204,         // plug-in -> page: the library listing
  kMsgTagUIPrefs = 205,               // both: the page's preferences JSON
  kMsgTagOpenUrl = 206,               // page -> plug-in: a URL
  kMsgTagParamRealValue = 207,        // plug-in -> page: records {int32 index, float64 plain value}
  kMsgTagMidiPortList = 208,          // plug-in -> page: JSON port lists
  kMsgTagMidiPortSelect = 209,        // page -> plug-in: JSON {"direction", "name"}
  kMsgTagMidiPortRefresh = 210,       // page -> plug-in: no payload
  kMsgTagPluginVariant = 211,         // plug-in -> page: "synth" or "fx"
  kMsgTagForwardKeyEvent = 212,       // page -> plug-in: JSON key event
  kMsgTagClipboardWrite = 215,        // page -> plug-in: UTF-8 text
  kMsgTagClipboardReadRequest = 216,  // page -> plug-in: no payload
  kMsgTagClipboardReadResult = 217,   // plug-in -> page: UTF-8 text
  kMsgTagMidiLearnRequest = 218,      // page -> plug-in: JSON {"op", ...}
  kMsgTagMidiLearnState = 219,        // plug-in -> page: JSON
  kMsgTagMidiLearnActionResult = 220, // plug-in -> page: JSON
  kMsgTagOpenManualPdf = 221,         // page -> plug-in: "ja" or "en"
  kMsgTagRequestInit = 222,           // page -> plug-in: no payload
  kMsgTagPluginVersion = 223,         // plug-in -> page: the version text
  // The framework's parameter description that opens every initial push.
  kMsgTagParamDescriptions = -1,
};

} // namespace cv9
