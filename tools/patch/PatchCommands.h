// The commands of cv9-patch. Each returns the exit code: 0 done, 1 an installation with failures,
// 2 a usage error or a failure with its message on standard error.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cv9::patchtool {

struct Arguments {
  std::vector<std::string> positional; // the command first
  std::vector<std::pair<int, double>> sets;
  std::vector<std::pair<int, int>> ccs; // --cc TARGET=CC
  std::string load;
  std::string from;
  bool force = false;
};

// Options may stand before or after the positional arguments. False with a message on a bad
// option or value (an index outside 0..377, a value that is not a number in 0..1, a target
// outside 0..188 or a controller outside 0..127).
bool ParseArguments(int argc, char** argv, Arguments& args, std::string& error);

int RunWrite(const Arguments& args);
int RunApply(const Arguments& args);
int RunTag(const Arguments& args);
int RunList(const Arguments& args);
int RunInstall(const Arguments& args);
int RunMap(const Arguments& args);

// "cv9-patch: <message>" on standard error; returns 2.
int Fail(const std::string& message);

} // namespace cv9::patchtool
