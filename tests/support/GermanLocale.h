// Switches the process locale to German for the lifetime of the object, when the machine has it,
// and the check that ends a test without it: a skip on a developer's machine, a failure under CI
// (CI=true), where the install step generates the locale and its absence is a broken install.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace cv9::testing {

class GermanLocale {
public:
  GermanLocale()
  {
    const char* prev = std::setlocale(LC_ALL, nullptr);
    mPrevious = prev ? prev : "C";
    mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~GermanLocale() { std::setlocale(LC_ALL, mPrevious.c_str()); }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;
  bool Active() const { return mActive; }

private:
  std::string mPrevious;
  bool mActive = false;
};

inline bool RunningUnderCi()
{
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

} // namespace cv9::testing

// Ends the test unless `german` (a GermanLocale) is in force.
#define CV9_REQUIRE_GERMAN_LOCALE(german)                                                                              \
  do {                                                                                                                 \
    if (!(german).Active()) {                                                                                          \
      if (::cv9::testing::RunningUnderCi())                                                                            \
        FAIL() << "de_DE.UTF-8 is missing under CI: scripts/install-deps.sh must generate it";                         \
      GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine (scripts/install-deps.sh does it)";                \
    }                                                                                                                  \
  } while (false)
