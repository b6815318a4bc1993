// Page key events to the key messages a host window gets, and to the X keysyms Linux sinks send.
#include <gtest/gtest.h>

#include "platform/KeyForward.h"

namespace cv9::platform {
namespace {

// Bits of a key message's lParam as Windows lays them out: 24 marks an extended key, 29 the
// context code (Alt held), 30 the previous key state and 31 the transition state, while the low 16
// bits hold the repeat count.
constexpr std::uint32_t kExtended = 1u << 24;
constexpr std::uint32_t kContext = 1u << 29;
constexpr std::uint32_t kPrevious = 1u << 30;
constexpr std::uint32_t kTransition = 1u << 31;
constexpr std::uint32_t kFlagBits = kExtended | kContext | kPrevious | kTransition;

// Sets only type, code and key code, so the modifier and repeat flags stay as KeyFwdEvent
// initialises them.
KeyFwdEvent Key(const char* type, const char* code, int keyCode = 0)
{
  KeyFwdEvent e;
  e.type = type;
  e.code = code;
  e.keyCode = keyCode;
  return e;
}

TEST(KeyForward, MessagesAndFlags)
{
  struct Case {
    const char* what;
    KeyFwdEvent event;
    std::uint16_t vk;
    std::uint32_t message;
    std::uint32_t flags; // bits 24, 29, 30, 31 of lParam
    std::uint32_t keysym;
  };
  // Takes the event by value, lets f set modifier or repeat flags on that copy and returns it, so
  // a case with modifiers can be written inline in the table.
  auto with = [](KeyFwdEvent e, auto&& f) {
    f(e);
    return e;
  };
  // With a key code of 0 the result rests on the code alone, as "KeyS" gives vk 83; a key code can
  // also be refined by the code, as ShiftRight turns 16 into 161; and 65601, which is 65536 + 65,
  // is expected back as vk 65.
  const Case cases[] = {
      {"Ctrl+S from the code", with(Key("keydown", "KeyS"), [](auto& e) { e.ctrlKey = true; }), 83, kWmKeyDown, 0, 's'},
      {"Alt+F4", with(Key("keydown", "F4", 115), [](auto& e) { e.altKey = true; }), 115, kWmSysKeyDown, kContext,
       0xFFC1},
      {"Ctrl+Alt+F4 is no system key", with(Key("keydown", "F4", 115), [](auto& e) { e.altKey = e.ctrlKey = true; }),
       115, kWmKeyDown, 0, 0xFFC1},
      {"F10 alone", Key("keydown", "F10", 121), 121, kWmSysKeyDown, 0, 0xFFC7},
      {"right Shift", Key("keydown", "ShiftRight", 16), 161, kWmKeyDown, 0, 0xFFE2},
      {"left Control", Key("keydown", "ControlLeft", 17), 162, kWmKeyDown, 0, 0xFFE3},
      {"right Alt is an extended system key", Key("keydown", "AltRight", 18), 165, kWmSysKeyDown, kExtended, 0xFFEA},
      {"right Meta", Key("keydown", "MetaRight", 91), 92, kWmKeyDown, 0, 0xFFEC},
      {"arrow", Key("keydown", "ArrowUp"), 38, kWmKeyDown, kExtended, 0xFF52},
      {"Delete", Key("keydown", "Delete", 46), 46, kWmKeyDown, kExtended, 0xFFFF},
      {"keypad Enter", Key("keydown", "NumpadEnter", 13), 13, kWmKeyDown, kExtended, 0xFF8D},
      {"Enter", Key("keydown", "Enter", 13), 13, kWmKeyDown, 0, 0xFF0D},
      {"keypad 7", Key("keydown", "Numpad7"), 103, kWmKeyDown, 0, 0xFFB7},
      {"digit", Key("keydown", "Digit4"), 52, kWmKeyDown, 0, '4'},
      {"F24", Key("keydown", "F24"), 135, kWmKeyDown, 0, 0xFFD5},
      {"key-up", Key("keyup", "KeyA", 65), 65, kWmKeyUp, kPrevious | kTransition, 'a'},
      {"Alt key-up", with(Key("keyup", "KeyA", 65), [](auto& e) { e.altKey = true; }), 65, kWmSysKeyUp,
       kContext | kPrevious | kTransition, 'a'},
      {"repeat", with(Key("keydown", "KeyA", 65), [](auto& e) { e.repeat = true; }), 65, kWmKeyDown, kPrevious, 'a'},
      {"key code beyond 16 bits", Key("keydown", "", 65601), 65, kWmKeyDown, 0, 'a'},
      {"table entry", Key("keydown", "IntlBackslash"), 226, kWmKeyDown, 0, 0x3C},
  };
  for (const Case& c : cases) {
    const auto k = BuildKeyForward(c.event);
    // ASSERT rather than EXPECT, because the checks below dereference the result.
    ASSERT_TRUE(k) << c.what;
    EXPECT_EQ(k->vk, c.vk) << c.what;
    EXPECT_EQ(k->message, c.message) << c.what;
    // Only the four flag bits are compared; the other bits of lParam above the repeat count are
    // not part of this check.
    EXPECT_EQ(k->lParam & kFlagBits, c.flags) << c.what;
    EXPECT_EQ(k->lParam & 0xFFFF, 1u) << c.what << ": repeat count";
    // The extended flag keeps apart keys that share a vk: Enter and keypad Enter are both 13, but
    // they map to 0xFF0D and 0xFF8D.
    EXPECT_EQ(VirtualKeyToKeysym(k->vk, k->extended), c.keysym) << c.what;
  }
}

TEST(KeyForward, NothingToSend)
{
  // Each of these yields nothing: a function number outside 1 to 24, a malformed or two-letter
  // code with no key code, a type that is neither keydown nor keyup, and an unknown code with a
  // negative key code.
  for (const KeyFwdEvent& e :
       {Key("keydown", "F25"), Key("keydown", "F0"), Key("keydown", "F1x"), Key("keydown", "Keyab"), Key("keydown", ""),
        Key("keypress", "KeyA", 65), Key("", "KeyA", 65), Key("keydown", "Unknown", -5)})
    EXPECT_FALSE(BuildKeyForward(e)) << e.type << " " << e.code << " " << e.keyCode;
}

TEST(KeyForward, ModifierMask)
{
  KeyFwdEvent e = Key("keydown", "KeyZ");
  e.shiftKey = e.ctrlKey = true;
  // Shift with Ctrl gives 1|4 and Shift with Alt gives 1|8, the values X uses for ShiftMask,
  // ControlMask and Mod1Mask.
  EXPECT_EQ(KeyModifierMask(*BuildKeyForward(e)), 1u | 4u);
  e.ctrlKey = false;
  e.altKey = true;
  EXPECT_EQ(KeyModifierMask(*BuildKeyForward(e)), 1u | 8u);
}

} // namespace
} // namespace cv9::platform
