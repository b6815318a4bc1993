// The plug-in class of one build.
#include "core/plugin/Corvel9.h"

#include "core/plugin/Corvel9Config.h"
#include "editor/page/PageLoader.h"

namespace cv9 {

Corvel9::Corvel9(const iplug::InstanceInfo& info, bool fxEdition)
    : Corvel9FormatBase(info, MakeCorvel9Config(fxEdition)),
#if defined(CV9_FORMAT_AAX)
      iplug::IPlugAAXView_Interface(static_cast<iplug::IEditorDelegate&>(*this)),
#endif
      Corvel9Core(static_cast<iplug::IPlugFormatBase&>(*this), Corvel9Build{fxEdition, kCorvel9API})
{
  Construct();
}

void Corvel9::LoadIndexHtml() { cv9::LoadIndexHtml(*this, GetBundleID()); }

// Saves nothing and sends nothing: the members go in reverse order of declaration.
Corvel9::~Corvel9() = default;

} // namespace cv9
