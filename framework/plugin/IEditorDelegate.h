// The editor side of a plug-in: it owns the parameters, knows the editor's size and limits, and
// carries the calls between the editor and the plug-in in both directions. Everything here runs on
// the UI thread. Header-only, so that the web-view delegate below the plug-in bases can use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/base/IPlugConstants.h"
#include "framework/base/IPlugStructs.h"
#include "framework/params/IParam.h"

namespace iplug {

class IEditorDelegate {
public:
  explicit IEditorDelegate(int nParams)
      : mNParams(nParams > 0 ? nParams : 0), mParams(std::make_unique<IParam[]>(static_cast<std::size_t>(mNParams)))
  {}
  virtual ~IEditorDelegate() = default;
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  // --- Parameters (fixed count, declared by the plug-in's constructor).
  int NParams() const { return mNParams; }
  // nullptr outside 0..NParams()-1.
  IParam* GetParam(int paramIdx) { return IsValidParamIdx(paramIdx) ? &mParams[paramIdx] : nullptr; }
  const IParam* GetParam(int paramIdx) const { return IsValidParamIdx(paramIdx) ? &mParams[paramIdx] : nullptr; }
  bool IsValidParamIdx(int paramIdx) const { return paramIdx >= 0 && paramIdx < mNParams; }
  std::span<const IParam> Params() const { return {mParams.get(), static_cast<std::size_t>(mNParams)}; }

  // --- Editor to plug-in. The plug-in base implements these; the defaults do nothing.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue)
  {
    (void)paramIdx;
    (void)normalizedValue;
  }
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  // Queues a MIDI message for the audio thread (offset 0 of the next block).
  virtual void SendMidiMsgFromUI(const IMidiMsg& msg) { (void)msg; }
  // Hands an editor message to OnMessage; the result is ignored.
  virtual void SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData)
  {
    OnMessage(msgTag, ctrlTag, dataSize, pData);
  }

  // --- Plug-in to editor. The web-view delegate implements these; the defaults drop the message.
  // normalized == false: value is a plain value and is converted with the parameter's ToNormalized.
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
  {
    (void)paramIdx;
    (void)value;
    (void)normalized;
  }
  virtual void SendControlValueFromDelegate(int ctrlTag, double normalizedValue)
  {
    (void)ctrlTag;
    (void)normalizedValue;
  }
  virtual void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData)
  {
    (void)ctrlTag;
    (void)msgTag;
    (void)dataSize;
    (void)pData;
  }
  virtual void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* pData)
  {
    (void)msgTag;
    (void)dataSize;
    (void)pData;
  }
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& msg) { (void)msg; }

  // --- Overridden by the plug-in.
  // Runs only for changes made through SendParameterValueFromUI.
  virtual void OnParamChangeUI(int paramIdx, EParamSource source)
  {
    (void)paramIdx;
    (void)source;
  }
  // An editor message; true when handled.
  virtual bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* pData)
  {
    (void)msgTag;
    (void)ctrlTag;
    (void)dataSize;
    (void)pData;
    return false;
  }
  // Never called by the framework: keys reach the plug-in through the editor's own messages.
  virtual bool OnKeyDown(const IKeyPress& key)
  {
    (void)key;
    return false;
  }
  virtual bool OnKeyUp(const IKeyPress& key)
  {
    (void)key;
    return false;
  }
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  // --- Editor window.
  virtual void* OpenWindow(void* pParent)
  {
    (void)pParent;
    return nullptr;
  }
  virtual void CloseWindow() { OnUIClose(); }
  virtual void OnParentWindowResize(int width, int height)
  {
    (void)width;
    (void)height;
  }

  // --- Editor size (logical pixels) and its limits, seeded from the configuration.
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  void SetEditorSize(int width, int height)
  {
    mEditorWidth = width;
    mEditorHeight = height;
  }
  void SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight)
  {
    mMinWidth = minWidth;
    mMaxWidth = maxWidth;
    mMinHeight = minHeight;
    mMaxHeight = maxHeight;
  }
  int GetMinWidth() const { return mMinWidth; }
  int GetMaxWidth() const { return mMaxWidth; }
  int GetMinHeight() const { return mMinHeight; }
  int GetMaxHeight() const { return mMaxHeight; }

  // Brings a proposed size inside the limits (raised to the minimum first, then lowered to the
  // maximum). True when neither value had to change.
  virtual bool ConstrainEditorResize(int& width, int& height) const
  {
    const int w = std::max(width, mMinWidth);
    const int h = std::max(height, mMinHeight);
    const int cw = std::min(w, mMaxWidth);
    const int ch = std::min(h, mMaxHeight);
    const bool unchanged = cw == width && ch == height;
    width = cw;
    height = ch;
    return unchanged;
  }

  // The editor asks for a new size. With needsPlatformResize and a size other than the current
  // one, the size is recorded and the host is asked to resize its view; the result is the host's
  // answer. Otherwise nothing happens and the result is false.
  bool EditorResizeFromUI(int width, int height, bool needsPlatformResize)
  {
    if (!needsPlatformResize || (width == mEditorWidth && height == mEditorHeight))
      return false;
    SetEditorSize(width, height);
    return RequestHostResize(width, height);
  }

protected:
  // Asks the host for a new view size; the plug-in base forwards it to the host binding.
  virtual bool RequestHostResize(int width, int height)
  {
    (void)width;
    (void)height;
    return false;
  }

private:
  int mNParams;
  std::unique_ptr<IParam[]> mParams;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
  int mMinWidth = 0;
  int mMaxWidth = 0;
  int mMinHeight = 0;
  int mMaxHeight = 0;
};

} // namespace iplug
