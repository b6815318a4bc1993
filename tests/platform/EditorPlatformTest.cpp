// The editor's platform facilities: what a missing facility does, the dialog types' filters and
// proposed names, and the scripted dialog stand-in.
#include <gtest/gtest.h>

#include "platform/EditorPlatform.h"
#include "platform/FileDialogType.h"
#include "platform/fake/FakeEditorPlatform.h"

namespace cv9::platform {
namespace {

TEST(EditorPlatform, MissingFacilitiesAreNotAvailable)
{
  // A default EditorPlatform has no facilities, yet each accessor still returns something whose
  // calls fail.
  const EditorPlatform none;
  // w and h start at 7, so a failed call is shown not to write them.
  int w = 7, h = 7;
  int window = 0;
  EXPECT_FALSE(none.Windows().ClientSize(&window, w, h));
  EXPECT_FALSE(none.Windows().OuterSize(&window, w, h));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(none.Windows().DpiScale(&window), 1.0);
  // The scale is 1.0 even for a null window.
  EXPECT_EQ(none.Windows().DpiScale(nullptr), 1.0);
  EXPECT_FALSE(none.Clipboard().WriteText("x"));
  EXPECT_EQ(none.Clipboard().ReadText(), "");
  // A dialog that cannot run must leave the path as it was.
  std::string path = "untouched";
  EXPECT_FALSE(none.Dialogs().RunFileDialog(nullptr, kFileDialogPatch, true, "", "Init.cvp", path));
  EXPECT_FALSE(none.Dialogs().PickFolderDialog(nullptr, "", "", path));
  EXPECT_EQ(path, "untouched");
  EXPECT_FALSE(none.Shell().OpenUri("https://example.org/"));
  EXPECT_FALSE(none.Shell().OpenFile("/tmp/x.pdf"));
  EXPECT_FALSE(none.Keys().DeliverKey(nullptr, KeyForward{}));

  fake::FakeClipboard clipboard;
  // The designated initializer sets only the clipboard, and the other facilities stay missing.
  const EditorPlatform some{.clipboard = &clipboard};
  // Non-ASCII UTF-8 text goes through unchanged.
  EXPECT_TRUE(some.Clipboard().WriteText("日本 🎹"));
  EXPECT_EQ(some.Clipboard().ReadText(), "日本 🎹");
}

TEST(FileDialogType, ProposedNames)
{
  struct Case {
    int type;
    const char* name;
    const char* proposed;
  };
  // The type's extension is added unless the name already ends in it, in any case. "Pad.cvt" gets
  // ".cvp" added, an empty name becomes "Init", and unknown types add no extension.
  const Case cases[] = {
      {kFileDialogPatch, "", "Init.cvp"},
      {kFileDialogPatch, "X.CVP", "X.CVP"},
      {kFileDialogPatch, "Pad", "Pad.cvp"},
      {kFileDialogPatch, "Pad.cvt", "Pad.cvt.cvp"},
      {kFileDialogTone, "Brass", "Brass.cvt"},
      {kFileDialogMksDump, "dump", "dump.mid"},
      {kFileDialogMidiMap, "Map.Cvm", "Map.Cvm"},
      {9, "", "Init"},
      {9, "notes.txt", "notes.txt"},
      {-1, "a", "a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeDialogFileName(c.type, c.name), c.proposed) << c.type << " '" << c.name << "'";
}

TEST(FileDialogType, FiltersComeFirstAndMatchInAnyCase)
{
  const auto patch = FileDialogFilters(kFileDialogPatch);
  ASSERT_EQ(patch.size(), 2u);
  EXPECT_EQ(patch[0].label, "Corvel-9 Patch (*.cvp)");
  EXPECT_TRUE(patch[0].Matches("X.CVP"));
  EXPECT_TRUE(patch[0].Matches("a.cvp"));
  EXPECT_FALSE(patch[0].Matches("a.cvt"));
  // A bare "cvp" without a dot does not match.
  EXPECT_FALSE(patch[0].Matches("cvp"));
  EXPECT_EQ(patch[1].label, "All Files (*.*)");
  EXPECT_TRUE(patch[1].Matches("anything"));

  const auto dump = FileDialogFilters(kFileDialogMksDump);
  EXPECT_EQ(dump[0].label, "MKS-80 Dump (*.mid;*.syx)");
  // The dump filter also takes ".MIDI", which its label does not list.
  for (const char* name : {"a.mid", "b.MIDI", "c.syx"})
    EXPECT_TRUE(dump[0].Matches(name)) << name;

  // An unknown type gets only the catch-all filter.
  const auto other = FileDialogFilters(7);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].label, "All Files (*.*)");
}

TEST(ScriptedFileDialogs, AnswersInOrderThenCancels)
{
  fake::ScriptedFileDialogs dialogs;
  dialogs.QueueAnswer("/a/b.cvp");
  // Answers are used one per dialog of either kind, in queue order, and the nullopt answer cancels
  // the folder pick.
  dialogs.QueueAnswer(std::nullopt);
  int opened = 0;
  dialogs.SetWhileOpen([&opened](const fake::ScriptedFileDialogs::Request&) { ++opened; });
  std::string path;
  EXPECT_TRUE(dialogs.RunFileDialog(nullptr, kFileDialogPatch, true, "/a", "Init.cvp", path));
  EXPECT_EQ(path, "/a/b.cvp");
  path.clear();
  EXPECT_FALSE(dialogs.PickFolderDialog(nullptr, "/a", "Pick", path));
  // The queue is empty by now, so this dialog cancels and the path stays cleared.
  EXPECT_FALSE(dialogs.RunFileDialog(nullptr, kFileDialogTone, false, "", "", path));
  EXPECT_EQ(path, "");
  // The callback runs for every dialog, cancelled ones included.
  EXPECT_EQ(opened, 3);
  ASSERT_EQ(dialogs.Requests().size(), 3u);
  EXPECT_TRUE(dialogs.Requests()[1].folder);
  EXPECT_EQ(dialogs.Requests()[1].name, "Pick");
}

} // namespace
} // namespace cv9::platform
