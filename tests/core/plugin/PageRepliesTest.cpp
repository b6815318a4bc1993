// Replies to the page and the dialogs the page's operations open: JSON messages that never throw,
// operation replies, the MIDI port list, the default answers of operations other subsystems own,
// and dialogs over the scripted stand-in.
#include <gtest/gtest.h>

#include "io/OperationResult.h"
#include "platform/fake/FakeEditorPlatform.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using nlohmann::json;

class PortsCorvel9 : public Corvel9 {
public:
  // Only passes the instance info through; the two strings below are what OpenMidiPortNames
  // reports as open, and both start empty, so no port counts as selected until a test sets them.
  explicit PortsCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}
  std::string openIn, openOut;

protected:
  // A fixed list of two inputs and one output, so the expected port-list JSON is the same on every
  // machine.
  MidiPortNames MidiPorts() const override { return {{"In A", "In B"}, {"Out A"}}; }
  void OpenMidiPortNames(std::string& in, std::string& out) const override
  {
    in = openIn;
    out = openOut;
  }
};

// Makes HandlePresetAction public so the test can give it raw payload text directly.
class PresetCorvel9 : public Corvel9 {
public:
  explicit PresetCorvel9(const iplug::InstanceInfo& info) : Corvel9(info) {}
  using Corvel9::HandlePresetAction;
};

template <class Plug>
json LastJson(PluginHost<Plug>& host, int tag)
{
  const auto messages = host.Page().Messages(tag);
  // Gives a null json, not a throw, when the tag has no message, so a missing reply fails the
  // comparison and does not stop the test.
  return messages.empty() ? json() : messages.back().json;
}

TEST(PageReplies, OperationResultCarriesAMessageOnlyWhenThereIsOne)
{
  EXPECT_EQ(MakeOperationResult("savePatch", "ok", ""), json({{"operation", "savePatch"}, {"status", "ok"}}));
  // Left out, the message argument is treated as empty, so only the operation and status keys
  // remain.
  EXPECT_EQ(MakeOperationResult("savePatch", "ok").size(), 2u);
  EXPECT_EQ(MakeOperationResult("x", "error", "Disk full"),
            json({{"operation", "x"}, {"status", "error"}, {"message", "Disk full"}}));
}

TEST(PageReplies, InvalidUtf8IsLoggedAndSentReplaced)
{
  PluginHost<> host;
  host.OpenEditor();
  host.Page().Clear();
  json value = {{"name", std::string("Pad \xff\xfe.cvp")}, {"ok", "日本"}};
  EXPECT_NO_THROW(host.P().SendJsonToUI(kMsgTagPresetActionResult, value));
  const auto messages = host.Page().Messages(kMsgTagPresetActionResult);
  ASSERT_EQ(messages.size(), 1u);
  // Each of the two invalid bytes becomes its own replacement sequence, and the valid multibyte
  // text passes through unchanged.
  EXPECT_EQ(messages[0].PayloadText(), "{\"name\":\"Pad \xEF\xBF\xBD\xEF\xBF\xBD.cvp\",\"ok\":\"日本\"}");
  const auto log = host.LogMessages();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& m) { return m.rfind("SendJsonToUI: tag 203: ", 0) == 0; }));
}

TEST(PageReplies, MidiPortListShowsOnlyOpenPortsAsSelected)
{
  PluginHost<PortsCorvel9> host;
  host.OpenEditor();
  host.P().SendMidiPortList("", "");
  const json closed = host.Page().Messages(kMsgTagMidiPortList).back().json;
  EXPECT_EQ(closed,
            json({{"inputs", {"In A", "In B"}}, {"outputs", {"Out A"}}, {"selectedIn", ""}, {"selectedOut", ""}}));

  host.P().openIn = "In B";
  host.P().SendMidiPortList("in", "");
  const json open = host.Page().Messages(kMsgTagMidiPortList).back().json;
  EXPECT_EQ(open["selectedIn"], "In B");
  // A direction alone, with an empty name, does not report a failure.
  EXPECT_FALSE(open.contains("openFailed")) << "only with both arguments";

  // Asks for "Out A" while openOut is still empty, so the open counts as failed and is reported
  // with its direction and name.
  host.P().SendMidiPortList("out", "Out A");
  EXPECT_EQ(host.Page().Messages(kMsgTagMidiPortList).back().json["openFailed"],
            json({{"direction", "out"}, {"name", "Out A"}}));
}

TEST(PageReplies, PresetActionsThatAreNoOperationAreAnswered)
{
  struct Case {
    const char* payload;
    json reply;
  };
  // An operation name it does not know is echoed back in the message; a non-string operation
  // becomes "unknown"; text that is not a JSON object, or does not parse at all, gets the parse
  // error instead.
  const Case cases[] = {
      {R"({"operation":"LoadPatch","path":"x"})",
       {{"operation", "LoadPatch"}, {"status", "error"}, {"message", "Unsupported preset action: LoadPatch"}}},
      {R"({"operation":7})",
       {{"operation", "unknown"}, {"status", "error"}, {"message", "Unsupported preset action: unknown"}}},
      {"[1]", {{"operation", "unknown"}, {"status", "error"}, {"message", "Failed to parse preset action JSON"}}},
      {"{", {{"operation", "unknown"}, {"status", "error"}, {"message", "Failed to parse preset action JSON"}}},
  };
  PluginHost<PresetCorvel9> host;
  host.OpenEditor();
  for (const Case& c : cases) {
    host.Page().Clear();
    host.P().HandlePresetAction(c.payload);
    EXPECT_EQ(LastJson(host, kMsgTagPresetActionResult), c.reply) << c.payload;
  }
}

TEST(PageDialogs, ProposeTheTypesNameAndReturnTheAnswer)
{
  PluginHost<> host;
  platform::fake::ScriptedFileDialogs dialogs;
  host.P().SetEditorPlatform({.dialogs = &dialogs});
  void* window = host.OpenEditor();
  (void)window;

  dialogs.QueueAnswer("/lib/Pad.cvp");
  std::string path;
  EXPECT_TRUE(host.P().RunFileDialog(platform::kFileDialogPatch, true, "/lib", "", path));
  EXPECT_EQ(path, "/lib/Pad.cvp");
  // Nothing is queued for this call, and the empty queue is taken as a cancel.
  EXPECT_FALSE(host.P().RunFileDialog(platform::kFileDialogTone, false, "", "", path)) << "nothing queued: cancelled";
  dialogs.QueueAnswer(std::nullopt);
  EXPECT_FALSE(host.P().PickFolderDialog("/lib", "Export", path));

  const auto& r = dialogs.Requests();
  ASSERT_EQ(r.size(), 3u);
  // The call passed an empty name, so the save dialog proposed "Init.cvp" itself.
  EXPECT_EQ(r[0].name, "Init.cvp") << "a save dialog always proposes a name";
  EXPECT_TRUE(r[0].save);
  EXPECT_EQ(r[0].initialFolder, "/lib");
  // The dialog is owned by the editor's native parent window.
  EXPECT_EQ(r[0].owner, host.P().NativeParent());
  EXPECT_EQ(r[1].name, "") << "an open dialog proposes a name only when given one";
  EXPECT_TRUE(r[2].folder);
  EXPECT_EQ(r[2].name, "Export");
}

// The page's messages go on while a modal dialog's loop runs; they must not break the dialog that
// is open, nor open a second one.
TEST(PageDialogs, MessagesWhileADialogIsOpenDoNoHarm)
{
  PluginHost<> host;
  platform::fake::ScriptedFileDialogs dialogs;
  host.P().SetEditorPlatform({.dialogs = &dialogs});
  host.OpenEditor();
  bool nestedResult = true;
  dialogs.SetWhileOpen([&](const platform::fake::ScriptedFileDialogs::Request& r) {
    // Returns early on the nested folder request, so the callback does not run inside itself.
    if (r.folder)
      return;
    host.View().Msg(kMsgTagBankState, std::string(R"({"expandedTones":true})"));
    host.View().Msg(kMsgTagPresetAction, std::string(R"({"operation":"savePatch"})"));
    host.Tick();
    std::string nested;
    // The flag starts true, so the false checked later can only come from this refused nested
    // call.
    nestedResult = host.P().PickFolderDialog("", "", nested);
  });
  dialogs.QueueAnswer("/lib/A.cvp");
  std::string path;
  EXPECT_TRUE(host.P().RunFileDialog(platform::kFileDialogPatch, true, "", "A", path));
  EXPECT_EQ(path, "/lib/A.cvp");
  EXPECT_FALSE(nestedResult) << "no second dialog while one is open";
  // The refused nested pick left no request behind: only the outer dialog reached the platform.
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  std::string again;
  dialogs.QueueAnswer("/lib/B.cvp");
  // A second dialog opens after the first has closed, so the open-dialog guard was cleared.
  EXPECT_TRUE(host.P().RunFileDialog(platform::kFileDialogPatch, false, "", "", again)) << "closed again after";
}

} // namespace
} // namespace cv9::test
