// Configuration getters, the version text and the host name lookup.
#include "framework/plugin/IPluginBase.h"

#include "framework/base/HostLookup.h"
#include "platform/CLocale.h"

namespace iplug {

IPluginBase::IPluginBase(const Config& config, EAPI api)
    : WebViewEditorDelegate(config.nParams), mConfig(config), mAPI(api)
{
  // The editor starts at the configured size and limits; later resizes change only the delegate's
  // copy.
  SetEditorSize(config.editorWidth, config.editorHeight);
  SetSizeConstraints(config.minWidth, config.maxWidth, config.minHeight, config.maxHeight);
}

IPluginBase::~IPluginBase() = default;

std::string IPluginBase::VersionText(int version)
{
  const unsigned v = static_cast<unsigned>(version);
  // The version is reinterpreted as unsigned, then split: 0x0002030A gives 2, 3 and 10, so
  // "2.3.10".
  return cv9::platform::FormatC("%u.%u.%u", v >> 16, (v >> 8) & 0xFFu, v & 0xFFu);
}

const char* IPluginBase::GetAPIString() const
{
  switch (mAPI) {
  case kAPIAPP:
    return "APP";
  case kAPIVST3:
    return "VST3";
  case kAPIAAX:
    return "AAX";
  }
  // Reached only for a value outside the three listed formats.
  return "";
}

void IPluginBase::SetHost(const std::string& hostName)
{
  mHostName = hostName;
  // The raw name is kept as given, and the enum comes from LookUpHost.
  mHost = LookUpHost(hostName);
}

} // namespace iplug
