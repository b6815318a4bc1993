// The plug-in class of every deliverable. The build chooses the format base and the edition with
// CV9_FORMAT_APP, CV9_FORMAT_VST3 or CV9_FORMAT_AAX and CV9_FX_EDITION (0 or 1); everything that
// does not depend on them lives in Corvel9Core.
#pragma once

#include "core/plugin/Corvel9Core.h"
#include "framework/plugin/InstanceInfo.h"

#if defined(CV9_FORMAT_APP)
#include "framework/formats/IPlugAPP.h"
#elif defined(CV9_FORMAT_VST3)
#include "framework/formats/IPlugVST3.h"
#elif defined(CV9_FORMAT_AAX)
#include "framework/formats/IPlugAAX.h"
#include "framework/formats/IPlugAAXView_Interface.h"
#else
#error "define one of CV9_FORMAT_APP, CV9_FORMAT_VST3, CV9_FORMAT_AAX"
#endif

#ifndef CV9_FX_EDITION
#error "define CV9_FX_EDITION as 0 (instrument) or 1 (effect-only)"
#endif

// Each build's class lives in an inline namespace of its own (vst3_fx1, app_fx0, ...), so that
// one program can hold two builds (a benchmark or a tool that runs both editions).
#if defined(CV9_FORMAT_APP)
#define CV9_BUILD_FORMAT app
#elif defined(CV9_FORMAT_VST3)
#define CV9_BUILD_FORMAT vst3
#else
#define CV9_BUILD_FORMAT aax
#endif
#define CV9_PASTE_(a, b) a##b
#define CV9_PASTE(a, b) CV9_PASTE_(a, b)
#define CV9_BUILD_NS CV9_PASTE(CV9_BUILD_FORMAT, CV9_PASTE(_fx, CV9_FX_EDITION))

namespace cv9 {
inline namespace CV9_BUILD_NS {

#if defined(CV9_FORMAT_APP)
using Corvel9FormatBase = iplug::IPlugAPP;
inline constexpr iplug::EAPI kCorvel9API = iplug::kAPIAPP;
#elif defined(CV9_FORMAT_VST3)
using Corvel9FormatBase = iplug::IPlugVST3;
inline constexpr iplug::EAPI kCorvel9API = iplug::kAPIVST3;
#else
using Corvel9FormatBase = iplug::IPlugAAX;
inline constexpr iplug::EAPI kCorvel9API = iplug::kAPIAAX;
#endif

inline constexpr bool kCorvel9FxEdition = CV9_FX_EDITION != 0;

class Corvel9 : public Corvel9FormatBase,
#if defined(CV9_FORMAT_AAX)
                public iplug::IPlugAAXView_Interface,
#endif
                public Corvel9Core {
public:
  // The build's own edition, as MakePlug makes it.
  explicit Corvel9(const iplug::InstanceInfo& info) : Corvel9(info, kCorvel9FxEdition) {}
  // Either edition in this build's format, for a program that runs both (the offline renderer).
  Corvel9(const iplug::InstanceInfo& info, bool fxEdition);
  ~Corvel9() override;

  using iplug::IPlugAPIBase::OnParamChange;
  void OnParamChange(int paramIdx) override { Corvel9Core::OnParamChange(paramIdx); }
  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset = -1) override
  {
    (void)sampleOffset;
    (void)source;
    if (IsValidParamIdx(paramIdx))
      Corvel9Core::OnParamChange(paramIdx);
  }
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source) override
  {
    Corvel9Core::OnParamChangeUI(paramIdx, source);
  }
  void OnParamReset(iplug::EParamSource source) override { Corvel9Core::OnParamReset(source); }
  // Keys reach the plug-in through the page instead.
  bool OnKeyDown(const iplug::IKeyPress& key) override
  {
    (void)key;
    return false;
  }
  bool OnKeyUp(const iplug::IKeyPress& key) override
  {
    (void)key;
    return false;
  }
  // The page and the editor window.
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData) override
  {
    return Corvel9Core::OnMessage(msgTag, ctrlTag, dataSize, pData);
  }
  void OnMessageFromWebView(const char* json) override { Corvel9Core::OnMessageFromWebView(json); }
  void OnWebContentLoaded() override { Corvel9Core::OnWebContentLoaded(); }
  void* OpenWindow(void* pParent) override { return Corvel9Core::OpenWindow(pParent); }
  void CloseWindow() override { Corvel9Core::CloseWindow(); }
  void OnParentWindowResize(int width, int height) override { Corvel9Core::OnParentWindowResize(width, height); }
  bool ConstrainEditorResize(int& width, int& height) const override
  {
    return Corvel9Core::ConstrainEditorResize(width, height);
  }
  bool SerializeState(iplug::IByteChunk& chunk) const override { return Corvel9Core::SerializeState(chunk); }
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override
  {
    return Corvel9Core::UnserializeState(chunk, startPos);
  }
#if defined(CV9_FORMAT_AAX)
  iplug::IPlugAAXView_Interface* GetAAXViewInterface() override { return this; }
#endif
  void OnIdle() override { Corvel9Core::OnIdle(); }
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    Corvel9Core::ProcessBlock(inputs, outputs, nFrames);
  }
  void ProcessMidiMsg(const iplug::IMidiMsg& msg) override { Corvel9Core::ProcessMidiMsg(msg); }
  void ProcessSysEx(const iplug::ISysEx& msg) override { Corvel9Core::ProcessSysEx(msg); }
  void OnReset() override { Corvel9Core::OnReset(); }
  void OnRenderingModeChanged(bool offline) override { Corvel9Core::OnRenderingModeChanged(offline); }

  // The editor-init function's work, on the UI thread each time the editor opens: the page goes
  // in front of the web view.
  void LoadIndexHtml();

protected:
  void LoadEditorPage() override { LoadIndexHtml(); }
};

} // namespace CV9_BUILD_NS
} // namespace cv9
