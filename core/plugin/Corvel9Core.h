// Everything the plug-in class does that does not depend on its format or edition macros: the
// sound engines and rack it owns, parameter dispatch, MIDI routing, the audio path, the idle
// tick and the host state. `Corvel9` (one per build) derives from its format base and from this.
#pragma once

#include <array>
#include <memory>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "midi/ccmap/CcMapState.h"
#include "midi/ccmap/KnobModes.h"
#include "core/plugin/EffectMemoryThread.h"
#include "core/plugin/ParamSmoother.h"
#include "engine/HalfbandDecimator.h"
#include "engine/NoiseSource.h"
#include "engine/ToneEngine.h"
#include "framework/base/IByteChunk.h"
#include "framework/base/IMidiQueue.h"
#include "framework/base/IPlugQueue.h"
#include "framework/formats/IPlugFormatBase.h"
#include "fx/dsp/Arpeggiator.h"
#include "fx/dsp/EffectRack.h"
#include "midi/mks/BulkDumpReceiver.h"
#include "midi/mks/BulkDumpSender.h"
#include "midi/mks/MksTypes.h"
#include "presets/ParamKeyTables.h"
#include "presets/PatchNavigation.h"
#include "editor/bridge/MsgTags.h"
#include "editor/bridge/SettingsFiles.h"
#include "platform/Clock.h"
#include "platform/EditorPlatform.h"

namespace cv9::midi {
class MidiPortIo;
} // namespace cv9::midi

namespace cv9 {

// Which build an instance belongs to; fixed at construction.
struct Corvel9Build {
  bool fxEdition = false;
  iplug::EAPI api = iplug::kAPIAPP;
};

// Control tags of the values the idle tick shows on the page.
enum CtrlTag {
  kCtrlTagOutMeterL = 0,
  kCtrlTagOutMeterR = 1,
  kCtrlTagPitchBend = 2,
  kCtrlTagModWheel = 3,
  kCtrlTagPerfVolume = 4,
  kCtrlTagHostTempo = 5
};

// "Oversampling" plain value -> 1, 2 or 4.
int OversamplingFactor(double plainValue);

class Corvel9Core {
public:
  static constexpr int kMaxArpEvents = 256;
  static constexpr int kMaxArpNotes = 64;
  static constexpr int kMinHostSysExBytes = 6;
  static constexpr int kMaxHostSysExBytes = 511;

  using HandshakeItem = mks::HandshakeItem;
  struct HandshakeReply {
    std::uint8_t code;
    std::uint8_t unit;
  };
  struct LearnItem {
    std::int32_t target;
    std::int32_t cc;
  };
  struct CcEcho {
    std::int32_t paramIdx;
    double normalized;
  };

  Corvel9Core(iplug::IPlugFormatBase& plug, const Corvel9Build& build);
  virtual ~Corvel9Core();
  Corvel9Core(const Corvel9Core&) = delete;
  Corvel9Core& operator=(const Corvel9Core&) = delete;

  // Constructor steps after the members exist (log, process set-up, declarations, CC map, dumps,
  // settings, page loader). Called once from the plug-in's constructor.
  void Construct();

  // --- Parameter dispatch, from any thread (the audio thread too: host automation, a mapped
  // controller); nothing here allocates or waits, an effect type's instance comes later
  // (EffectMemoryThread.h).
  void OnParamChange(int paramIdx);
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source);
  void OnParamReset(iplug::EParamSource source);
  void ApplyParamToEngines(int paramIdx);
  // Engine settings are written only by the audio thread: a change from any other thread marks
  // its parameter, and the next block applies the parameter's current value before it renders.
  void MarkEngineParamPending(int paramIdx);
  void ApplyPendingEngineParams();
  void ApplyPatchParam(int paramIdx, int upperIdx, dsp::ToneEngine& engine);
  void ApplyToneParam(int paramIdx, int upperIdx, dsp::ToneEngine& engine);
  void ApplyFxSlotParam(int paramIdx);
  void ApplyModulation();
  void ApplyOversampling();
  // Any thread: asks for a duck of the output (down, hold, up) of this length. It is posted and
  // starts at the next block's output stage; a request longer than what remains of the running
  // duck restarts it, a shorter one is ignored.
  void requestOutputDuck(double seconds);
  int FxKnobParamIndex(int paramIdx) const;

  // --- MIDI (audio thread).
  void ProcessMidiMsg(const iplug::IMidiMsg& msg);
  void ProcessSysEx(const iplug::ISysEx& msg);

  // --- Audio.
  void OnReset();
  // Offline (an export), the audio thread makes a chosen effect's memory itself, in the block that
  // chose it; in real time the effect-memory thread does (EffectMemoryThread.h).
  void OnRenderingModeChanged(bool offline) { mRack.setMakesInline(offline); }
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames);
  // Audio thread, in place: performance volume, the rack over the whole block, duck, output gain,
  // DC blocker; raises the peak meters.
  void ProcessOutputStage(double* left, double* right, int nFrames);

  // --- Idle tick (UI thread).
  void OnIdle();

  // --- Host state (UI thread).
  // Appends the state; false, with the chunk as it was, when it could not be written whole.
  bool SerializeState(iplug::IByteChunk& chunk) const;
  // Reads the chunk whole and checks it before anything changes: the value block complete, every
  // value finite and within its parameter's range, every text present within the chunk, and the
  // output port name present when the input port name is. A chunk that passes is applied and the
  // position after what was read is returned; chunks of earlier versions end after the values, the
  // bank text or the port names. One that fails changes nothing and returns -1.
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos);
  // Written as a stream (no document): keys in byte order, numbers as the JSON library writes them.
  std::string BuildStateJson() const;
  // The LFO sync settings and the action controllers the state JSON carries: parsed (nullopt, or
  // a text that does not parse, gives the defaults: sync settings at default, no controllers),
  // then applied.
  struct StateJsonValues {
    std::array<double, kStateSyncParamKeys.size()> syncNormalized{};
    std::array<double, kStateSyncParamKeys.size()> syncCc{};
    std::array<std::int32_t, CcMapState::kNumActions> actionCc{};
  };
  StateJsonValues ParseStateJson(std::optional<std::string_view> json) const;
  void ApplyStateJson(const StateJsonValues& values);
  void ReadCcMapState(std::optional<std::string_view> json) { ApplyStateJson(ParseStateJson(json)); }
  void RebuildCcLookup(bool force);
  static bool ReadExpandedTones(std::string_view bankStateJson);

  // --- CC map and MIDI learn (UI thread unless noted).
  // Assigns controller cc (any value outside 0..127 clears) to target 0..188 through the from-UI
  // setter, so the host hears of it; no MKS-80 echo.
  void SetParamCc(int target, int cc);
  // Action 0 or 1 gets controller cc (0..119, anything else clears) and forgets its last value.
  void SetActionCc(int actionIndex, int cc);
  void MidiMapClearAll();
  // The knob mode from the "knobMode" UI preference ("jump", "pickup", anything else scaling).
  void ApplyKnobModePref();
  void SendMidiLearnState();
  // The page's MidiLearnRequest payload. Anything that is not a JSON object is ignored.
  void OnMidiLearnRequest(const void* data, int size);

  // --- Page messages (UI thread).
  // The web view's message callback: the key events the framework's own listeners would post are
  // dropped (keys reach the host as ForwardKeyEvent); everything else goes to the framework's
  // decoder unchanged.
  void OnMessageFromWebView(const char* json);
  // One page message by tag; true when handled. A payload counts as empty when data is null or
  // dataSize below 1.
  bool OnMessage(int msgTag, int ctrlTag, int dataSize, const void* data);
  // The page finished loading: the initial push (VST3 builds poll the parent window first).
  void OnWebContentLoaded();
  // Everything a page needs, in a fixed order; also the answer to RequestInit.
  void SendInitialUiState();
  // Logs the result of the viewport probe script ("(null)" without one).
  static void ViewportProbeCallback(const char* result);

  // --- Editor window (UI thread): opening, the host's or the user's resizes, the size constraint
  // and closing, in each format (the standalone main window; the VST3 host's window, polled on
  // every tick and scaled by the plug-in; the AAX host's window in physical pixels).
  void* OpenWindow(void* parent);
  void CloseWindow();
  // The framework's entry for a resize of the parent window. VST3 builds take it only while the
  // editor is not attached (the tick's poll follows the window after that).
  void OnParentWindowResize(int width, int height);
  bool ConstrainEditorResize(int& width, int& height) const;
  // VST3: the logical size the next opening restores, until a host-state restore forgets it.
  int StoredLogicalEditorWidth() const { return mStoredLogical.width; }
  int StoredLogicalEditorHeight() const { return mStoredLogical.height; }
  bool HasStoredEditorSize() const { return mHasStoredSize; }

  // --- Settings files (UI thread).
  // "preferences.json": loaded (or seeded with the system's language, without writing) at
  // construction; each UIPrefs object from the page replaces and writes it.
  void LoadUIPrefs();
  void SaveUIPrefs(std::string_view text);
  const std::string& UiPrefsJson() const { return mUiPrefsJson; }
  // "window-state.json" (instrument): read at construction; written 400 ms after the last size
  // change, retried a second after a failed write, and at once when the editor closes.
  void LoadWindowState();
  void NoteEditorSizeForSave(int width, int height);
  void ArmEditorResizeWatch();
  int SavedEditorWidth() const { return mSavedEditorSize.width; }
  int SavedEditorHeight() const { return mSavedEditorSize.height; }
  bool WindowStateDirty() const { return mWindowStateDirty; }
  bool ResizeWatchRunning() const { return mResizeWatchUntilMs != 0; }

  // --- Clipboard (UI thread).
  bool WriteClipboardText(const std::string& text);
  std::string ReadClipboardText();

  // --- The editor's platform (window system, clipboard, dialogs, links, keys). Set by the program
  // before the editor opens; facilities it leaves out are "not available".
  void SetEditorPlatform(const platform::EditorPlatform& editorPlatform) { mEditorPlatform = editorPlatform; }
  const platform::EditorPlatform& EditorPlatform() const { return mEditorPlatform; }
  // The window the editor is open in (the owner of the dialogs); null while it is closed.
  void* NativeParent() const { return mNativeParent; }

  // --- Replies to the page (UI thread).
  // Sends the value as compact UTF-8 JSON on msgTag. Never throws: a text that is not valid UTF-8
  // is logged and sent with the bad bytes replaced by U+FFFD, so the page still gets its answer.
  void SendJsonToUI(int msgTag, const nlohmann::json& value);
  // MidiPortList: the ports listed and the open ones; "openFailed" {direction, name} only when
  // both are given (a port that could not be opened). ("", "") for a plain refresh.
  void SendMidiPortList(const std::string& direction, const std::string& name);

  // --- Modal dialogs owned by the editor's window (UI thread). True and the chosen path when the
  // user confirmed; false when cancelled, when no dialog is available, or while another dialog is
  // open. A save dialog, or an open dialog with a proposed name, proposes MakeDialogFileName(type,
  // proposedName).
  bool RunFileDialog(int type, bool save, const std::string& initialFolder, const std::string& proposedName,
                     std::string& outPath);
  bool PickFolderDialog(const std::string& initialFolder, const std::string& title, std::string& outPath);

  // --- Patches and the patch library (UI thread).
  // A PresetAction payload: one operation of the page's preset browser, answered on
  // PresetActionResult (and, where the library changed, with a new listing on PresetLibrary).
  virtual void HandlePresetAction(std::string_view payload);
  // Push step and after library changes: lists the library, sends it on PresetLibrary and rebuilds
  // the stepping list.
  virtual void SendPresetLibrary();
  // Push step: the preset browser's state, when the page stored one.
  virtual void SendBrowserState();
  // The current sound as a patch document, and one tone (base 0 upper, 49 lower) as a tone object.
  nlohmann::json MakePatchDocument() const;
  nlohmann::json MakeToneObject(int toneBase) const;
  // Applying a document's "patch" object or one tone's "params": every value set as a change from
  // the page would be, each listed in `changes` (index text -> normalized value).
  void ApplyPatchObject(const nlohmann::json& patch, nlohmann::json& changes);
  int ApplyToneObject(const nlohmann::json& params, int toneBase, nlohmann::json& changes);
  int ApplyDocumentParams(const nlohmann::json& params, std::span<const ParamKeyEntry> rows, int offset,
                          nlohmann::json& changes);
  int ResetMissingDocumentParams(const nlohmann::json& params, std::span<const ParamKeyEntry> rows, int offset,
                                 nlohmann::json& changes);
  void MirrorUpperPatchParamsToLower(const nlohmann::json& params, nlohmann::json& changes);
  // Replaces "patch", "upperTone" and "lowerTone" of a bank-state text that is a JSON object.
  void UpdateBankStateRefs(const nlohmann::json& patchRef, const nlohmann::json& upperRef,
                           const nlohmann::json& lowerRef);
  // The file a library path of the page names below the root.
  bool ResolvePresetPath(std::string_view requestPath, const std::filesystem::path& root,
                         std::filesystem::path& file) const;
  // The patch last loaded, saved or restored, else the one the bank-state text names.
  std::string CurrentPatchPath() const;
  void RebuildNavEntries(std::vector<NavEntry> entries);
  // --- MIDI-map files, hardware MIDI ports and the MKS-80 exchange (UI thread).
  // The CC map as a MIDI-map file; false with the writer's error text.
  bool WriteMidiMapFile(const std::string& path, std::string& error) const;
  // The MKS-80 operations of the page's preset actions ("importMksDump", "bulkImportComplete",
  // "exportCurrentAsMid", "dumpCurrentToMidi", "requestMksBulkDump", "loadMksMidForDump",
  // "dumpMidFileStart", "dumpMidFileCancel", "mksBulkDumpFormatChoice"): true when `operation` is
  // one of them, and then it has been answered.
  virtual bool HandleMksPresetAction(const std::string& operation, const nlohmann::json& request);
  // The whole current sound to the MKS-80: PGR, the two patch APRs, the two tone APRs; the number
  // of messages built and sent (5).
  virtual int SendCurrentSoundToMks();
  // One SysEx message from the MKS-80 (hardware input or host), checked and answered.
  void DirectSysEx(const std::uint8_t* bytes, int length);
  // The hardware port pair.
  midi::MidiPortIo& HardwareMidiPorts() { return *mMidiPortIo; }
  // The standalone program's device MIDI was renewed (opening Preferences, Apply) or its JACK
  // server went away: the port pair follows (MidiPortIo::renew, release), and when it changed the
  // page gets the new list and the program's stored names follow a port found by its base name.
  // True when the pair changed.
  bool RenewHardwareMidiPorts();
  void ReleaseHardwareMidiPorts();
  // A received dump waiting for the page's format choice (empty when there is none).
  const std::vector<std::uint8_t>& StoredMksDump() const { return mDumpReceiver.StoredDump(); }
  int StoredMksDatCount() const { return mDumpReceiver.StoredDatCount(); }
  // A dump file waits for the unit's RQF.
  bool MksSendArmed() const { return mDumpSender.Armed(); }
  // Why the last message toward the MKS-80 did not leave ("" after one that did).
  const std::string& MksSendFailure() const { return mMksSendFailure; }

  // --- Read-outs for the page, tools and tests.
  const Corvel9Build& Build() const { return mBuild; }
  // The current normalized value 0..1 of a parameter (0 for an index that does not exist).
  double ParamNormalized(int paramIdx) const { return Normalized(paramIdx); }
  const dsp::ToneEngine& UpperEngine() const { return mUpperEngine; }
  const dsp::ToneEngine& LowerEngine() const { return mLowerEngine; }
  dsp::EffectRack& Rack() { return mRack; }
  const CcMapState& CcMap() const { return mCcMap; }
  double OutputGainTarget() const { return mOutputGain.target.load(std::memory_order_relaxed); }
  double PatchGain() const { return mPatchGain.load(std::memory_order_relaxed); }
  double MasterGain() const { return mMasterGain.load(std::memory_order_relaxed); }
  double PerfVolumeGain() const { return mPerfVolumeSmoother.target.load(std::memory_order_relaxed); }
  double PitchBend() const { return mPitchBend.load(std::memory_order_relaxed); }
  double ModWheel() const { return mModWheel.load(std::memory_order_relaxed); }
  double Pressure() const { return mPressure.load(std::memory_order_relaxed); }
  double DcCoefficient() const { return mDcCoeff; }
  double SmoothingCoefficient() const { return mOutputGain.coefficient; }
  int Oversampling() const { return mOversampling; }
  int RequestedOversampling() const { return mRequestedOversampling.load(std::memory_order_relaxed); }
  // The audio thread's duck (read between blocks).
  int OutputDuckLength() const { return mOutputDuckLength; }
  int OutputDuckRemaining() const { return mOutputDuckRemaining; }
  float PeakL() const { return mPeakL.load(std::memory_order_relaxed); }
  float PeakR() const { return mPeakR.load(std::memory_order_relaxed); }
  bool ExpandedTones() const { return mExpandedTones; }
  std::string BankStateJson() const;
  const std::string& RestoreInName() const { return mRestoreInName; }
  const std::string& RestoreOutName() const { return mRestoreOutName; }
  bool MidiPortRestorePending() const { return mMidiPortRestorePending; }
  bool ResendAllPending() const { return mResendAllToUI.load(std::memory_order_relaxed); }

  // UI thread: the page's bank-state text (stored by the page messages).
  void SetBankStateJson(std::string text);
  // Queues to the idle tick, which drains them on the UI thread: the producer sides, for the CC map
  // (on the audio thread) and the MKS-80 exchange. One producer thread per queue.
  bool PushCcEcho(const CcEcho& echo) { return mCcEchoQueue.Push(echo); }
  bool PushPatchStep(std::int32_t step) { return mPatchStepQueue.Push(step); }
  bool PushSysExParam(const mks::ParamChange& change) { return mSysExParamQueue.Push(change); }
  bool PushHandshakeReply(const HandshakeReply& reply) { return mHandshakeReplyQueue.Push(reply); }

protected:
  // --- Steps of the constructor, the parameter path and the idle tick. They are virtual so that
  // tests can record their order or stand in for the hardware; the plug-in class in each build
  // loads the page (LoadEditorPage).
  // Constructor: MIDI stack probe (once per process), default MIDI map, UI preferences, knob mode
  // from them, standalone MIDI ports, saved editor size; the editor-init function loads the page.
  virtual void RunMidiStackProbe();
  virtual void LoadDefaultMidiMap();
  virtual void LoadUiPrefs() { LoadUIPrefs(); }
  virtual void ApplyKnobModeFromUiPrefs() { ApplyKnobModePref(); }
  virtual void LoadStandaloneMidiPorts();
  virtual void LoadSavedEditorSize() { LoadWindowState(); }
  virtual void LoadEditorPage() {}
  // Parameter path: the MKS-80 echo of a change made on the page; every controller message.
  virtual void SendMksParamEcho(int paramIdx);
  // Audio thread: learn capture, action steps and the knob modes of every target of cc.
  virtual void ProcessCcMapping(int cc, int value);
  // Idle tick, in its order. VST3: follows the host's window (also before the initial push).
  virtual void PollParentWindowSize();
  // Opens the named ports (an empty name closes that side); reports which are open now.
  virtual void RestoreMidiPorts(const std::string& inName, const std::string& outName, bool& inOpen, bool& outOpen);
  virtual void PollDirectMidiIn();
  virtual void HostSysExFallback();
  virtual void ApplyLearnCaptures();
  // Steps through the library by the summed patch-step events (a generated loadPatch).
  virtual void StepPatch(int steps);
  // One complete message toward the MKS-80 on its route; false when it did not leave, and the
  // reason (naming the port) is then in MksSendFailure.
  virtual bool SendMks80Sysex(const std::uint8_t* bytes, int length);
  virtual void RunBulkDumpExchange();
  // Follows the window for a second after each page request and notes its size for saving.
  virtual void WatchEditorResize();
  virtual void SaveWindowStateIfDue(bool force);
  // Host state: the names of the hardware ports that are open now (empty when closed).
  virtual void OpenMidiPortNames(std::string& inName, std::string& outName) const;

  // --- Page operations of the MIDI ports (virtual so that tests can stand in for the hardware).
  // A MidiPortSelect payload {"direction", "name"}: opens or closes that port, then answers with
  // the port list and tells the host the state changed, whatever the text.
  virtual void MidiPortSelect(std::string_view json);
  // The page asks for the port list: with no MIDI system (none was usable, or the JACK server went
  // away), the pair is renewed first, so that a server started since is listed.
  void RefreshMidiPorts();
  // The hardware MIDI ports the system lists, in its order.
  struct MidiPortNames {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  virtual MidiPortNames MidiPorts() const;
  // VST3: the logical size the page asked for (ResizeEditor) or the window state seeded.
  virtual void StoreLogicalEditorSize(int width, int height);
  // VST3 push step: a reopen correction asked again once the page has loaded.
  virtual void SendDeferredHostResize();
  // AAX: the web view covers width x height physical pixels of the parent window.
  virtual void FitWebViewToParent(int width, int height);

  // {"operation": "browserState", "status": "ok", "state": state} on PresetActionResult.
  void SendBrowserStateReply(const nlohmann::json& state);

  // The UI preferences as compact JSON text (for the preference files' loading and saving).
  void SetUiPrefsJson(std::string text) { mUiPrefsJson = std::move(text); }

  // The consumer side of the host SysEx ring (for HostSysExFallback).
  bool PopHostSysEx(iplug::SysExData& data) { return mHostSysExQueue.Pop(data); }

  // Idle tick, step by step (for the order test and for subclasses that extend a step).
  void IdleResendAll();
  void IdleRestorePorts();
  // At most once a second: the MKS-80 ports that went away and came back (CheckHardwarePorts).
  void IdleReconnectPorts();
  void IdleApplySysExParams();
  void IdleSendCcEchoes();
  void IdleSendHandshakeReplies();
  void IdleSendMeters();

  iplug::IPlugFormatBase& mPlug;
  const Corvel9Build mBuild;

private:
  struct ArpNotes {
    std::array<std::uint8_t, kMaxArpNotes> notes{};
    int count = 0;
  };

  double Normalized(int paramIdx) const;
  double Plain(int paramIdx) const;
  double EffectiveSampleRate() const;
  // Routes one note start by key mode and split point; false when dropped.
  bool RouteNoteOn(int note, double velocity, int channel, int keyMode, int splitPoint);
  void NoteOffBoth(int note);
  void DrainMidiEvents(int sampleIdx);
  void DispatchArpEvents(int sampleIdx);
  void ReleaseArpNotes();
  void SelectArpeggiator(int nFrames);
  // The dry signal of a block into the outputs: both tones (instrument) or the input (effect).
  void RenderTones(iplug::sample** outputs, int nFrames);
  void TakeEffectInput(iplug::sample** inputs, iplug::sample** outputs, int nFrames);
  void TakeOutputDuckRequest();
  double DuckFactor();
  void RaisePeaks(float peakL, float peakR);
  // The editor size limits of the edition and the expanded tones; the standalone window follows.
  void ApplySizeLimits();
  void PushTrackingLimits();
  void OnBankState(std::string_view text);
  bool OnResizeEditor(int dataSize, const void* data);
  void ForwardKeyEvent(std::string_view json);
  void OpenUrl(std::string_view url);
  void OpenManualPdf(std::string_view payload);
  // The text's bytes on msgTag; no data when it is empty.
  void SendTextToUI(int msgTag, std::string_view text);
  // The window's scale (1 for none, or one not above 0); its client size divided by it, false
  // without a window or a size.
  float WindowScale() const;
  bool WindowLogicalSize(int& width, int& height) const;
  // A resize of the standalone or VST3 window (width, height as the framework gave them; cw, ch the
  // client area in physical pixels): the page gets the client size divided by the scale, noted for
  // saving in the instrument. Returns that logical size.
  std::pair<int, int> ShowPageAtClientSize(int width, int height, int cw, int ch, float s);
  // The format variants of the editor window.
  void* OpenAppWindow(void* parent);
  void OnAppParentResize(int width, int height);
  void* OpenVst3Window(void* parent);
  void OnVst3ParentResize(int width, int height);
  void* OpenAaxWindow(void* parent);
  void OnAaxParentResize(int width, int height);
  // VST3: the edition's default size, not stored (construction and host-state restore).
  void ResetStoredEditorSize();
  struct StateChunkFields;
  // The reading and checking half of UnserializeState; changes nothing. False for a chunk that fails.
  bool ReadStateChunk(const iplug::IByteChunk& chunk, int startPos, StateChunkFields& fields) const;
  // Audio thread: one target of a controller message in the given knob mode.
  void DriveCcTarget(int target, int value, KnobMode knobMode);

  static bool TouchesEngines(int paramIdx);

  // One bit per sound parameter 0..188 whose engine setting waits for the next block.
  std::array<std::atomic<std::uint64_t>, 3> mPendingEngineParams{};

  // Sound engine.
  dsp::ToneEngine mUpperEngine;
  dsp::ToneEngine mLowerEngine;
  dsp::NoiseSource mNoiseOsc;
  dsp::EffectRack mRack;
  EffectMemoryThread mEffectMemory{mRack}; // after the rack: it ends before the rack goes
  dsp::Arpeggiator* mLastArp = nullptr;
  std::int32_t mLastArpResetCount = 0;
  std::array<dsp::ArpEvent, kMaxArpEvents> mArpEvents{};
  ArpNotes mArpNotes;
  iplug::IMidiQueue mMidiQueue;
  // The arpeggiator dispatch of the running block.
  int mArpEventCount = 0;
  int mArpCursor = 0;
  int mBlockKeyMode = 0;
  int mBlockSplitPoint = 60;

  // Mixing and output stage.
  std::atomic<double> mMasterGain{0.0};
  std::atomic<double> mPatchGain{1.0};
  std::atomic<double> mPerfVolume{1.0};
  double mPerfVolumeGain = 1.0;
  ParamSmoother mOutputGain;
  ParamSmoother mPerfVolumeSmoother;
  ParamSmoother mBalanceSmoother;
  std::atomic<float> mPeakL{0.f};
  std::atomic<float> mPeakR{0.f};
  std::atomic<double> mBalance{0.5};
  std::atomic<int> mStereoMode{0};
  std::atomic<double> mModWheel{0.0};
  std::atomic<double> mPressure{0.0};
  std::atomic<double> mPitchBend{0.0};
  std::atomic<int> mKeyMode{0};
  std::atomic<int> mSplitPoint{60};
  std::atomic<int> mRequestedOversampling{1};
  int mOversampling = 1;
  dsp::HalfbandDecimator mDecimatorL;
  dsp::HalfbandDecimator mDecimatorR;
  double mDcCoeff = 0.0;
  double mDcX1L = 0.0, mDcY1L = 0.0, mDcX1R = 0.0, mDcY1R = 0.0;
  // The longest duck requested since the last block (0: none); the running duck is the audio
  // thread's alone.
  std::atomic<int> mOutputDuckRequest{0};
  int mOutputDuckLength = 0;
  int mOutputDuckRemaining = 0;

  // Texts and settings.
  mutable std::mutex mBankStateMutex;
  std::string mBankStateJson;
  std::string mUiPrefsJson;
  bool mExpandedTones = false;

  // Cross-thread queues.
  iplug::IPlugQueue<mks::ParamChange> mSysExParamQueue{256};
  iplug::IPlugQueue<HandshakeItem> mHandshakeQueue{64};
  iplug::IPlugQueue<HandshakeReply> mHandshakeReplyQueue{64};
  iplug::IPlugQueue<iplug::SysExData> mHostSysExQueue{64};
  iplug::IPlugQueue<LearnItem> mLearnQueue{64};
  iplug::IPlugQueue<CcEcho> mCcEchoQueue{256};
  iplug::IPlugQueue<std::int32_t> mPatchStepQueue{32};
  // Controller 31 from the audio thread: its own ring, so that each ring keeps one producer.
  iplug::IPlugQueue<mks::ParamChange> mBendRangeQueue{256};

  // Flags and the CC map.
  bool mSuppressMksEcho = false;
  std::atomic<bool> mResendAllToUI{false};
  CcMapState mCcMap;

  // Editor window and platform.
  platform::EditorPlatform mEditorPlatform;
  void* mNativeParent = nullptr;
  bool mDialogOpen = false;
  // Opened on a scaled screen: the window still waits for its one correction (requested once).
  bool mDpiInitPending = false;
  bool mDpiCorrectionRequested = false;

  // VST3 editor sizing: the logical size kept across openings, the corrections after an opening,
  // and the host window as last handled.
  EditorSize mStoredLogical;
  bool mHasStoredSize = false;
  bool mAttachChecked = false;
  bool mReopenPending = false;
  bool mReopenCheckPending = false;
  bool mPreAttachPending = false;
  EditorSize mPreAttach;
  EditorSize mLastClient;
  float mLastDpiScale = 0.f;
  bool mDeferredHostResize = false;
  EditorSize mDeferred;

  // Window state (milliseconds of the steady clock).
  EditorSize mPendingEditorSize;
  EditorSize mSavedEditorSize;
  bool mWindowStateDirty = false;
  std::int64_t mWindowStateDueMs = 0;
  std::int64_t mResizeWatchUntilMs = 0;

  // Preset operations (one per page operation of the preset browser).
  void ReplyToPage(const nlohmann::json& reply);
  void AnswerUnsupportedPresetAction(const std::string& name);
  void PresetSetTags(const nlohmann::json& request, const std::filesystem::path& root);
  void PresetAddMissingFactoryPresets(const std::filesystem::path& root);
  void PresetSavePatch(const std::string& defaultName, const std::filesystem::path& root);
  void AnswerSavePatch(const std::filesystem::path& path, const std::filesystem::path& root, bool saved,
                       const std::string& error);
  void IdleAnswerWaitingSave();
  void JoinWaitingSave();
  void PresetLoadPatch(const nlohmann::json& request, const std::filesystem::path& root);
  void PresetReadPatchDocuments(const nlohmann::json& request, const std::filesystem::path& root);
  void PresetLoadTone(const nlohmann::json& request, const std::filesystem::path& root);
  void PresetRestoreSnapshot();
  void SetParamFromDocument(int paramIdx, double normalized, nlohmann::json& changes);

  // A save whose library folder another program has locked waits for it on a thread of its own (at
  // most the writers' bound), so the page's other messages are answered meanwhile; the idle tick
  // answers the save once `done` is set. One at a time: the thread reads only what it was given
  // and writes only `saved` and `error` before `done`.
  struct WaitingSave {
    std::thread thread;
    std::filesystem::path path;
    std::filesystem::path root;
    nlohmann::json document;
    bool saved = false;
    std::string error;
    std::atomic<bool> done{false};
  };
  WaitingSave mWaitingSave;

  // Preset browser state (in memory only).
  std::string mCurrentPatchPath;
  std::vector<std::string> mNavScope;
  std::vector<NavEntry> mNavEntries;
  nlohmann::json mSnapshot;
  std::string mSnapshotPath;
  nlohmann::json mBrowserState;

  // Port restore.
  std::string mRestoreInName;
  std::string mRestoreOutName;
  bool mMidiPortRestorePending = false;

  // MIDI-map files, hardware MIDI ports and the MKS-80 exchange.
  class ExchangeSink final : public mks::ExchangeOutput {
  public:
    explicit ExchangeSink(Corvel9Core& core) : mCore(core) {}
    bool SendToUnit(const std::uint8_t* bytes, std::size_t length) override;
    std::string WhyNotSent() const override { return mCore.mMksSendFailure; }
    void QueueReply(std::uint8_t code, std::uint8_t unit) override;
    void ReplyToPage(const mks::PageReply& reply) override;
    void Log(const std::string& line) override;

  private:
    Corvel9Core& mCore;
  };
  static std::unique_ptr<midi::MidiPortIo> MakeMidiPortIo();
  void MidiMapSave();
  void MidiMapLoad();
  void MidiMapSetDefault();
  void SendMidiMapResult(const char* op, const char* status, const std::string& message, const std::string& path);
  void SaveStandaloneMidi();
  void RememberRestoredPorts();
  // Rate-limited lines of the message check share one counter.
  void LogDropped(const std::string& line);
  void ReplyMksOperation(const std::string& operation, const char* status, const std::string& message,
                         nlohmann::json fields = nlohmann::json::object());
  void RequestMksBulkDump();
  void MksBulkDumpFormatChoice(const nlohmann::json& request);
  void DispatchMksDumpAsPatches(const std::vector<std::uint8_t>& dump, int datCount);
  void DispatchMks80DumpAsMidiFile(const std::vector<std::uint8_t>& dump, int datCount);
  // The open dialog for a dump file, then the file's bytes; false when answered (cancelled or error).
  bool OpenDumpFile(const char* operation, std::string& path, std::vector<std::uint8_t>& bytes);
  void ImportMksDump();
  // Writes the page's decoded patches into the import's folder (IsImportFolderAllowed). Nothing
  // written: status "error" with the first writer's message; else "ok" with "patchesWritten",
  // "patchesFailed" and "firstError". Each failed patch is logged once.
  void BulkImportComplete(const nlohmann::json& request);
  void ExportCurrentAsMid(const nlohmann::json& request);
  void DumpCurrentToMidi();
  // Asks the system now whether the MKS-80 ports still have their peers (MidiPortIo::reconnect);
  // when a side changed, the page gets the new list and the program's stored names follow.
  void CheckHardwarePorts();
  // "Could not send to the MKS-80: " and why the route is missing (MksSendFailure); false.
  bool MksSendFailed(const std::string& why);
  std::string NoMksRouteReason() const;
  void LoadMksMidForDump();
  void DumpMidFileStart(const nlohmann::json& request);

  // Created by the constructor, where the type is complete.
  std::unique_ptr<midi::MidiPortIo> mMidiPortIo;
  std::vector<std::uint8_t> mPollBuffer;
  std::string mSavedInName;
  std::string mSavedOutName;
  ExchangeSink mExchangeSink{*this};
  mks::BulkDumpReceiver mDumpReceiver{mExchangeSink};
  mks::BulkDumpSender mDumpSender{mExchangeSink};
  // The folder the last import's folder dialog returned; the next "bulkImportComplete" takes it.
  std::string mImportFolder;
  int mDroppedLogCount = 0;
  bool mFirstIprAprLogged = false;
  bool mFirstHostSysExLogged = false;
  // Why the last message toward the MKS-80 did not leave.
  std::string mMksSendFailure;
  // How often the idle tick asks whether the MKS-80 ports lost their peers or got them back: asking
  // costs a few milliseconds under JACK, and a unit plugged back in may take a second to play.
  platform::EveryInterval mPortCheck{1000};
};

} // namespace cv9
