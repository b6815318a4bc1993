// Creating, pointing the environment at, and removing a test's private folder.
#include "framework/testhost/TestSandbox.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace iplug::test {

// mkdtemp rewrites the six trailing X characters of the buffer in place. That is why it writes
// through pattern.data(), and why mRoot is taken from pattern only after the call succeeds.
TestSandbox::TestSandbox()
{
  // The real temporary folder (or the enclosing sandbox's) holds the new one.
  std::string pattern = (std::filesystem::temp_directory_path() / "cv9-sandbox-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("TestSandbox: cannot create a folder in " + pattern);
  mRoot = pattern;
  // Every subfolder exists before any variable points at it, so a program started right after
  // construction finds each one in place.
  for (const auto& dir : {Temp(), Home(), ConfigHome(), StateHome(), DataHome(), CacheHome(), Documents()})
    std::filesystem::create_directories(dir);

  SetVar("TEMP", Temp());
  SetVar("TMP", Temp());
  SetVar("TMPDIR", Temp());
  SetVar("HOME", Home());
  SetVar("XDG_CONFIG_HOME", ConfigHome());
  SetVar("XDG_STATE_HOME", StateHome());
  SetVar("XDG_DATA_HOME", DataHome());
  SetVar("XDG_CACHE_HOME", CacheHome());
  SetVar("XDG_DOCUMENTS_DIR", Documents());
}

TestSandbox::~TestSandbox()
{
  // Restored newest first. If a name were ever saved twice, the value it had before the sandbox is
  // the last one written. A name that had no value before is unset again.
  for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(mRoot, ec);
}

void TestSandbox::SetVar(const char* name, const std::filesystem::path& value)
{
  const char* old = std::getenv(name);
  // The string getenv returns may be overwritten by the setenv below, so it is copied into the
  // optional first. nullopt records that the variable was absent.
  mSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  setenv(name, value.c_str(), 1);
}

} // namespace iplug::test
