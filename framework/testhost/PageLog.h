// Every script the plug-in sent to the (fake) page, decoded back into its kind, its numbers and
// its payload, so tests read messages rather than script texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace iplug::test {

class PageLog {
public:
  struct Entry {
    std::string script;                // as sent
    std::string kind;                  // "SPVFD", "SCVFD", "SCMFD", "SAMFD", "SMMFD"; "" when unknown
    bool ok = false;                   // the script has its kind's exact form and a matching size argument
    std::vector<int> ints;             // the integer arguments in order (size arguments included)
    std::vector<double> doubles;       // the %f arguments in order
    std::vector<std::uint8_t> payload; // SCMFD / SAMFD: the decoded Base64 bytes
    nlohmann::json json;               // the payload as JSON when it parses, else discarded

    // SAMFD: the message tag; SCMFD: the control tag; -1 for other kinds.
    int Tag() const { return (kind == "SAMFD" || kind == "SCMFD") && !ints.empty() ? ints[0] : -1; }
    std::string PayloadText() const { return std::string(payload.begin(), payload.end()); }
  };

  void Add(const std::string& script) { mEntries.push_back(Decode(script)); }
  const std::vector<Entry>& Entries() const { return mEntries; }
  std::vector<Entry> OfKind(std::string_view kind) const;
  // SAMFD messages on one message tag, in order.
  std::vector<Entry> Messages(int msgTag) const;
  void Clear() { mEntries.clear(); }

  static Entry Decode(const std::string& script);

  // Payloads made of 12-byte records {int32 index, float64 value}, both little-endian; an
  // incomplete last record is left out.
  static std::vector<std::pair<int, double>> DecodeIndexValueRecords(const std::vector<std::uint8_t>& bytes);

private:
  std::vector<Entry> mEntries;
};

} // namespace iplug::test
