// C-locale formatting through a per-thread locale switch (uselocale), so other threads are unaffected.
#include "platform/CLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace cv9::platform {
namespace {

locale_t CLocaleHandle()
{
  // Created once; newlocale on "C" cannot fail short of memory exhaustion, and then the
  // process locale is used as a last resort (LC_GLOBAL_LOCALE).
  static const locale_t handle = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return l ? l : LC_GLOBAL_LOCALE;
  }();
  return handle;
}

class ScopedCLocale {
public:
  ScopedCLocale() : mPrevious(uselocale(CLocaleHandle())) {}
  ~ScopedCLocale() { uselocale(mPrevious); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
  locale_t mPrevious;
};

} // namespace

std::string FormatCV(const char* fmt, va_list args)
{
  ScopedCLocale scope;
  char small[256];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0)
    return {};
  if (static_cast<std::size_t>(n) < sizeof small)
    return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string FormatC(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  std::string out = FormatCV(fmt, args);
  va_end(args);
  return out;
}

int FormatCIntoV(char* buf, std::size_t size, const char* fmt, va_list args)
{
  ScopedCLocale scope;
  return std::vsnprintf(buf, size, fmt, args);
}

int FormatCInto(char* buf, std::size_t size, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = FormatCIntoV(buf, size, fmt, args);
  va_end(args);
  return n;
}

double ParseDoubleC(const char* text, const char** end)
{
  ScopedCLocale scope;
  char* stop = nullptr;
  const double v = std::strtod(text, &stop);
  if (end)
    *end = stop;
  return v;
}

} // namespace cv9::platform
