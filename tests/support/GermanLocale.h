// Switches the process locale to German for the lifetime of the object, when the machine has it.
#pragma once

#include <clocale>
#include <string>

namespace iplug::test {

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

} // namespace iplug::test
