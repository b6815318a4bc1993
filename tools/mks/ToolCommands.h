// The cv9-mks commands beyond "smf" and "parse". Each takes the arguments after its name, prints
// "cv9-mks: ..." on stderr for people, and returns the exit code: 0 success, 1 the exchange or the
// environment failed, 2 bad arguments or bad input.
#pragma once

#include <string>
#include <vector>

namespace cv9::mks {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitBadInput = 2;

int RunPorts(const std::vector<std::string>& args);
int RunSimulate(const std::vector<std::string>& args);
int RunRequest(const std::vector<std::string>& args);
int RunDump(const std::vector<std::string>& args);
int RunSound(const std::vector<std::string>& args);

// Reads a whole regular file of at most kSysExFileCap bytes; false with a message on stderr.
bool ReadToolFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// Replaces a whole file through a temporary file and a rename; false with a message on stderr.
bool WriteToolFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace cv9::mks
