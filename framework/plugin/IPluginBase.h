// The plug-in's identity as the configuration gives it (names, codes, version, MIDI, editor
// limits), the host it runs in, and the state calls the plug-in overrides.
#pragma once

#include <string>

#include "framework/base/IByteChunk.h"
#include "framework/base/IPlugConstants.h"
#include "framework/plugin/Config.h"
#include "framework/web/WebViewEditorDelegate.h"

namespace iplug {

// The plug-in format of a build.
enum EAPI { kAPIAPP, kAPIVST3, kAPIAAX };

class IPluginBase : public WebViewEditorDelegate {
public:
  IPluginBase(const Config& config, EAPI api);
  ~IPluginBase() override;

  const Config& GetConfig() const { return mConfig; }
  const char* GetPluginName() const { return mConfig.pluginName.c_str(); }
  const char* GetProductName() const { return mConfig.productName.c_str(); }
  const char* GetMfrName() const { return mConfig.mfrName.c_str(); }
  int GetPluginVersion() const { return mConfig.vendorVersion; }
  // "major.minor.patch" from 0xMMMMmmpp, e.g. 0x00010017 -> "1.0.23".
  std::string GetPluginVersionStr() const { return VersionText(mConfig.vendorVersion); }
  static std::string VersionText(int version);
  int GetUniqueID() const { return mConfig.uniqueID; }
  int GetMfrID() const { return mConfig.mfrID; }
  int GetLatency() const { return mConfig.latency; }
  int NPresets() const { return mConfig.nPresets; }
  bool IsInstrument() const { return mConfig.plugType == kPlugTypeInstrument; }
  bool DoesMIDIIn() const { return mConfig.plugDoesMidiIn; }
  bool DoesMIDIOut() const { return mConfig.plugDoesMidiOut; }
  bool DoesMPE() const { return mConfig.plugDoesMPE; }
  bool HasUI() const { return mConfig.plugHasUI; }
  bool GetHostResizeEnabled() const { return mConfig.hostResize; }
  const char* GetBundleID() const { return mConfig.bundleID.c_str(); }
  const char* GetAppGroupID() const { return mConfig.appGroupID.c_str(); }

  EAPI GetAPI() const { return mAPI; }
  // "APP", "VST3" or "AAX".
  const char* GetAPIString() const;

  // The host, as its own name identifies it; set by the format when the host introduces itself.
  EHost GetHost() const { return mHost; }
  const std::string& GetHostName() const { return mHostName; }
  void SetHost(const std::string& hostName);

  // --- State (UI thread). Appends the plug-in's state; false when the chunk could not grow.
  virtual bool SerializeState(IByteChunk& chunk) const
  {
    (void)chunk;
    return true;
  }
  // Reads the state from startPos; the position after it, or -1 when the chunk is unusable.
  virtual int UnserializeState(const IByteChunk& chunk, int startPos)
  {
    (void)chunk;
    return startPos;
  }

private:
  Config mConfig;
  EAPI mAPI;
  EHost mHost = kHostUnknown;
  std::string mHostName;
};

} // namespace iplug
