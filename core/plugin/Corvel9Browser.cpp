// The library listing for the page, the preset browser's state, and stepping through the library
// from the controllers mapped to "patchPrev" and "patchNext".
#include "core/plugin/Corvel9Config.h"
#include "core/plugin/Corvel9Core.h"

#include "io/BoundedJson.h"
#include "presets/PatchDocument.h"
#include "presets/PatchPaths.h"
#include "presets/PresetLibrary.h"

namespace cv9 {
namespace fs = std::filesystem;
using nlohmann::json;

void Corvel9Core::SendPresetLibrary()
{
  const LibraryListing listing = PresetLibrary::BuildListing(PresetLibrary::RootFolder(), kPluginVersionText);
  RebuildNavEntries(NavEntriesOf(listing));
  // Written directly: a large library is listed on every refresh.
  const std::string text = LibraryMessageText(listing);
  mPlug.SendArbitraryMsgFromDelegate(kMsgTagPresetLibrary, static_cast<int>(text.size()), text.data());
}

void Corvel9Core::SendBrowserState()
{
  if (mBrowserState.is_object())
    SendBrowserStateReply(mBrowserState);
}

bool Corvel9Core::ResolvePresetPath(std::string_view requestPath, const fs::path& root, fs::path& file) const
{
  return ResolveLibraryPath(requestPath, root, file);
}

std::string Corvel9Core::CurrentPatchPath() const
{
  if (!mCurrentPatchPath.empty())
    return mCurrentPatchPath;
  // After a project is reopened only the page's bank state still names the patch.
  std::lock_guard<std::mutex> lock(mBankStateMutex);
  json state;
  if (!ParseJsonBounded(mBankStateJson, state))
    return {};
  return TextMember(ObjectMember(state, "patch"), "path");
}

void Corvel9Core::RebuildNavEntries(std::vector<NavEntry> entries) { mNavEntries = std::move(entries); }

void Corvel9Core::StepPatch(int steps)
{
  const std::string current = CurrentPatchPath();
  if (current.empty())
    return;
  if (mNavEntries.empty()) {
    // Listed without sending it to the page.
    LibraryListing listing;
    listing.patches = PresetLibrary::BuildEntries(PresetLibrary::RootFolder());
    listing.patches.push_back(MakeInitLibraryEntry());
    RebuildNavEntries(NavEntriesOf(listing));
  }
  const std::string target = NextPatchInScope(mNavScope, mNavEntries, current, steps);
  if (!target.empty())
    HandlePresetAction(json{{"operation", "loadPatch"}, {"path", target}}.dump());
}

} // namespace cv9
