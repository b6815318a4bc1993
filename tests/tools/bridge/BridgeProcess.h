// A cv9-bridge process for tests: its standard input and output as JSON lines, its folders in a
// sandbox of the caller's.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/web/LineReader.h"

namespace cv9::test {

class BridgeProcess {
public:
  // Starts program with args; HOME, TEMP and the XDG folders point into root.
  BridgeProcess(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& root);
  ~BridgeProcess();
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  void Send(const nlohmann::json& line) { SendRaw(line.dump()); }
  void SendRaw(const std::string& text);
  // Closes the bridge's standard input (the end of its input).
  void CloseInput();

  // Reads lines until one satisfies pred (returned) or timeoutMs pass (nothing). Every line read
  // is kept in Lines().
  std::optional<nlohmann::json> WaitFor(const std::function<bool(const nlohmann::json&)>& pred, int timeoutMs = 10000);
  std::optional<nlohmann::json> WaitForKind(const std::string& kind, int timeoutMs = 10000);
  const std::vector<nlohmann::json>& Lines() const { return mLines; }

  // Waits for the process to end; its exit code, or -1 when it did not exit normally in time.
  int Wait(int timeoutMs = 10000);

private:
  int mPid = -1;
  int mIn = -1;
  int mOut = -1;
  std::optional<iplug::LineReader> mReader;
  std::vector<nlohmann::json> mLines;
  std::size_t mScanned = 0;
  std::optional<int> mExit;
};

} // namespace cv9::test
