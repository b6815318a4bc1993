// The editor side that an AAX host's view object talks to. The plug-in class of the AAX builds
// derives from it beside IPlugAAX and hands itself out through GetAAXViewInterface; the AAX
// adapter's view calls the editor through it.
#pragma once

namespace iplug {

class IPlugAAXView_Interface {
public:
  virtual ~IPlugAAXView_Interface() = default;
};

} // namespace iplug
