// Number formatting and parsing in the C locale, whatever locale the process runs in (GTK sets
// the process locale from the environment, and a German one would print "0,500000").
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace cv9::platform {

// printf into a new string, C locale.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCV(const char* fmt, va_list args);

// snprintf into a caller's buffer, C locale; returns what snprintf returns.
int FormatCInto(char* buf, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int FormatCIntoV(char* buf, std::size_t size, const char* fmt, va_list args);

// strtod in the C locale; *end (when given) points past the parsed text.
double ParseDoubleC(const char* text, const char** end = nullptr);

} // namespace cv9::platform
