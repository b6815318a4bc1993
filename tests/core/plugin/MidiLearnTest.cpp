// MIDI learn: captures applied on the idle tick, the page's requests with the state each one
// answers, and a fuzz of request payloads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "params/ParamIndex.h"
#include "tests/core/plugin/CcMapTestSupport.h"

namespace cv9::test {
namespace {

using iplug::test::RecordingBinding;

// The host with its editor open and the page log emptied.
struct LearnHost {
  // Opening the editor and running one idle tick before emptying the page log means any messages
  // produced on opening are gone, so every test sees only what its own requests and CCs cause.
  LearnHost()
  {
    host.OpenEditor();
    host.Tick();
    host.Page().Clear();
  }
  // Collects the payload text of each MIDI-learn state message still in the page log, in the order
  // sent, so tests can compare whole JSON strings.
  std::vector<std::string> States()
  {
    std::vector<std::string> out;
    for (const auto& m : host.Page().Messages(kMsgTagMidiLearnState))
      out.push_back(m.PayloadText());
    return out;
  }
  CcHost host;
};

TEST(Corvel9MidiLearn, CaptureAssignsAndClearsTheTarget)
{
  LearnHost h;
  CcCorvel9& p = h.host.P();
  p.Request(R"({"op":"setActive","active":true})");
  p.Request(R"({"op":"selectTarget","paramIdx":5})");
  // Emptying both logs here leaves only the capture's own state message and host notifications to
  // be counted below.
  h.host.Page().Clear();
  h.host.Binding().Clear();
  // Index 5 selected above is kParamBalance, as the checks after the tick show; its value is kept
  // to prove that a CC arriving in learn mode moves nothing.
  const double balance = p.GetParam(kParamBalance)->GetNormalized();
  // Controllers run 0..119; 120 is refused at capture, so only 30 and then 31 are candidates for
  // target 5.
  SendCc(h.host, 120, 90); // above the mappable range: not captured
  SendCc(h.host, 30, 10);
  SendCc(h.host, 31, 10); // a second capture for the same target: the later one wins
  EXPECT_EQ(p.GetParam(kParamBalance)->GetNormalized(), balance); // learn on: nothing moves
  // Captures are applied on the idle tick, not when the CC arrives, so before this line the map is
  // unchanged.
  h.host.Tick();
  // The second capture (31) replaced the first (30), and the tick produced a single state message
  // rather than one per capture.
  EXPECT_EQ(p.CcMap().ccForTarget[kParamBalance].load(), 31);
  // A capture consumes the target (back to -1) but leaves learn mode on, so the next target can be
  // picked without re-enabling it.
  EXPECT_EQ(p.CcMap().learnTarget.load(), -1);
  EXPECT_TRUE(p.CcMap().learnActive.load());
  EXPECT_EQ(h.States(), std::vector<std::string>{R"({"active":true,"selectedParamIdx":null,"assignments":{"5":31}})"});
  EXPECT_GE(h.host.Binding().Count(RecordingBinding::EKind::kInform), 1); // the host stores assignments

  // The actions are learned the same way.
  h.host.Page().Clear();
  // Action indices start at 10000: 10001 - 10000 = 1, so this capture lands in actionCc[1] rather
  // than ccForTarget.
  p.Request(R"({"op":"selectTarget","paramIdx":10001})");
  SendCc(h.host, 40, 0);
  h.host.Tick();
  EXPECT_EQ(p.CcMap().actionCc[1].load(), 40);
  EXPECT_EQ(h.States().back(), R"({"active":true,"selectedParamIdx":null,"assignments":{"5":31,"10001":40}})");

  // No target, no capture, no message.
  h.host.Page().Clear();
  // The previous capture reset learnTarget to -1, so this CC finds no target and the tick stays
  // silent.
  SendCc(h.host, 41, 0);
  h.host.Tick();
  EXPECT_TRUE(h.States().empty());
}

// Setup requests run before the page log is cleared, so only the reply to the request itself is
// compared.
struct RequestCase {
  const char* name;
  std::vector<const char*> setup;
  const char* request;
  const char* reply; // nullptr: no reply
};

TEST(Corvel9MidiLearn, RequestsAndTheirReplies)
{
  // The cases show that a rejected selection clears any earlier one, that after an assign the
  // selection reads null, that selecting works with learn off, and that assignments print in
  // ascending numeric order (12 before 100), not in insertion order.
  const RequestCase cases[] = {
      {"learn on",
       {},
       R"({"op":"setActive","active":true})",
       R"({"active":true,"selectedParamIdx":null,"assignments":{}})"},
      {"active must be a boolean",
       {},
       R"({"op":"setActive","active":1})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"select a parameter",
       {R"({"op":"setActive","active":true})"},
       R"({"op":"selectTarget","paramIdx":12})",
       R"({"active":true,"selectedParamIdx":12,"assignments":{}})"},
      {"select an action",
       {},
       R"({"op":"selectTarget","paramIdx":10000})",
       R"({"active":false,"selectedParamIdx":10000,"assignments":{}})"},
      {"a reserved parameter is no target",
       {R"({"op":"selectTarget","paramIdx":12})"},
       R"({"op":"selectTarget","paramIdx":17})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"a text index is no target",
       {},
       R"({"op":"selectTarget","paramIdx":"12"})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"null deselects",
       {R"({"op":"selectTarget","paramIdx":12})"},
       R"({"op":"selectTarget","paramIdx":null})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"learn off forgets the target",
       {R"({"op":"setActive","active":true})", R"({"op":"selectTarget","paramIdx":12})"},
       R"({"op":"setActive","active":false})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"assign in ascending target order",
       {R"({"op":"assign","paramIdx":100,"cc":1})", R"({"op":"selectTarget","paramIdx":3})"},
       R"({"op":"assign","paramIdx":12,"cc":2})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{"12":2,"100":1}})"},
      {"assign an action",
       {},
       R"({"op":"assign","paramIdx":10000,"cc":3})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{"10000":3}})"},
      {"controller 120 is not assigned",
       {R"({"op":"selectTarget","paramIdx":12})"},
       R"({"op":"assign","paramIdx":12,"cc":120})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"a fractional controller is not assigned",
       {},
       R"({"op":"assign","paramIdx":12,"cc":4.0})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"a reserved parameter is not assigned",
       {},
       R"({"op":"assign","paramIdx":66,"cc":4})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"a huge index is not assigned",
       {},
       R"({"op":"assign","paramIdx":18446744073709551615,"cc":4})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{}})"},
      {"clear a parameter",
       {R"({"op":"assign","paramIdx":12,"cc":40})", R"({"op":"assign","paramIdx":10001,"cc":4})"},
       R"({"op":"clearTarget","paramIdx":12})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{"10001":4}})"},
      {"clear an action",
       {R"({"op":"assign","paramIdx":12,"cc":40})", R"({"op":"assign","paramIdx":10001,"cc":4})"},
       R"({"op":"clearTarget","paramIdx":10001})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{"12":40}})"},
      {"clear nothing",
       {R"({"op":"assign","paramIdx":12,"cc":40})"},
       R"({"op":"clearTarget","paramIdx":500})",
       R"({"active":false,"selectedParamIdx":null,"assignments":{"12":40}})"},
      {"clear all",
       {R"({"op":"setActive","active":true})", R"({"op":"assign","paramIdx":12,"cc":40})",
        R"({"op":"assign","paramIdx":188,"cc":0})", R"({"op":"assign","paramIdx":10000,"cc":4})"},
       R"({"op":"clearAll"})",
       R"({"active":true,"selectedParamIdx":null,"assignments":{}})"},
      {"save waits for the map files", {}, R"({"op":"save"})", nullptr},
      {"load waits for the map files", {}, R"({"op":"load"})", nullptr},
      {"setDefault waits for the map files", {}, R"({"op":"setDefault"})", nullptr},
      {"unknown op", {}, R"({"op":"dance"})", nullptr},
      {"no op", {}, R"({"active":true})", nullptr},
      {"not an object", {}, R"(["setActive"])", nullptr},
      {"not JSON", {}, R"({"op":"setActive")", nullptr},
      {"empty", {}, "", nullptr},
  };
  // Each case builds a fresh host so that no map or selection carries over between cases.
  for (const RequestCase& k : cases) {
    SCOPED_TRACE(k.name);
    LearnHost h;
    for (const char* s : k.setup)
      h.host.P().Request(s);
    h.host.Page().Clear();
    h.host.P().Request(k.request);
    const auto states = h.States();
    if (!k.reply) {
      EXPECT_TRUE(states.empty());
      continue;
    }
    // ASSERT rather than EXPECT stops the case before states[0] is read from an empty vector.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0], k.reply);
  }
}

// Controller 0 on target 188 is a real assignment; after clearAll both the stored parameter and
// the cache must read -1 ("none"), not 0.
TEST(Corvel9MidiLearn, ClearAllClearsEveryControllerParameter)
{
  LearnHost h;
  CcCorvel9& p = h.host.P();
  p.Request(R"({"op":"assign","paramIdx":12,"cc":40})");
  p.Request(R"({"op":"assign","paramIdx":188,"cc":0})");
  p.Request(R"({"op":"clearAll"})");
  // Every sound parameter is checked, not just the two assigned, so a clear that skips untouched
  // targets would fail too.
  for (int t = 0; t < kNumSoundParams; ++t) {
    ASSERT_DOUBLE_EQ(p.GetParam(CcMapParam(t))->Value(), -1.0) << t;
    ASSERT_EQ(p.CcMap().ccForTarget[t].load(), -1) << t;
  }
}

TEST(Corvel9MidiLearn, FuzzedRequestsNeverBreakTheMap)
{
  // The last seed starts out of range: a negative index and a number whose magnitude overflows a
  // double.
  const std::vector<std::string> seeds = {
      R"({"op":"setActive","active":true})",
      R"({"op":"selectTarget","paramIdx":12})",
      R"({"op":"assign","paramIdx":10001,"cc":7})",
      R"({"op":"clearTarget","paramIdx":5})",
      R"({"op":"clearAll"})",
      R"({"op":"assign","paramIdx":-3,"cc":-1e309})",
  };
  // JSON punctuation, digits, literal letters and escape characters, plus a control byte and a
  // 0xff byte that is not valid UTF-8.
  const char alphabet[] = "{}[]\":,0123456789-+.eE truefalsnopcdAIxT\\u\x01\xff";
  LearnHost h;
  CcCorvel9& p = h.host.P();
  // A fixed seed makes every run replay the same 3000 mutated requests, so a failure can be
  // reproduced.
  std::mt19937 rng(5101);
  for (int i = 0; i < 3000; ++i) {
    std::string s = seeds[rng() % seeds.size()];
    // One to six edits per request: rng() % 6 gives 0..5, plus 1.
    for (int edits = 1 + static_cast<int>(rng() % 6); edits > 0; --edits) {
      // On an empty string the position is 0, the only valid insert point; replace and erase are
      // skipped below in that case.
      const std::size_t at = s.empty() ? 0 : rng() % s.size();
      // sizeof counts the terminating NUL, so subtracting 1 keeps it out of the picks.
      const char c = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 3) {
      case 0:
        if (!s.empty())
          s[at] = c;
        break;
      case 1:
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c);
        break;
      default:
        if (!s.empty())
          s.erase(at, 1);
        break;
      }
    }
    p.Request(s);
    // Every 100th request also sends a random CC of 0..127 and ticks, so any target a mutated
    // request left selected is captured, including with controllers above 119; clearing the page
    // keeps the log from growing.
    if (i % 100 == 0) {
      SendCc(h.host, static_cast<int>(rng() % 128), static_cast<int>(rng() % 128));
      h.host.Tick();
      h.host.Page().Clear();
    }
  }
  // Whatever happened, every cached controller is 0..119 or none, and the state still reads.
  for (int t = 0; t < kNumSoundParams; ++t) {
    const int cc = p.CcMap().ccForTarget[t].load();
    ASSERT_TRUE(cc == -1 || (cc >= 0 && cc <= 119)) << t;
  }
  const int target = p.CcMap().learnTarget.load();
  EXPECT_TRUE(target == -1 || IsLearnTarget(target));
  // The state serializer must still produce text from whatever map the fuzz left.
  EXPECT_FALSE(MidiLearnStateJson(p.CcMap()).empty());
}

} // namespace
} // namespace cv9::test
