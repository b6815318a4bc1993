// Browser key events to Windows key messages, and virtual keys to X keysyms.
#include "platform/KeyForward.h"

#include <charconv>

namespace cv9::platform {

namespace {

// One row of the name table; several names may share a code, as Enter and NumpadEnter both give
// 13.
struct CodeRow {
  std::string_view code;
  std::uint16_t vk;
};

// Searched linearly and before the pattern rules in KeyCodeToVirtualKey, so a name listed here
// wins; names not listed here, such as "KeyA", "Digit5" or "F3", fall through to those rules.
constexpr CodeRow kKeyCodeTable[] = {
    {"Space", 32},
    {"Enter", 13},
    {"NumpadEnter", 13},
    {"Tab", 9},
    {"Backspace", 8},
    {"Delete", 46},
    {"Escape", 27},
    {"ArrowUp", 38},
    {"ArrowDown", 40},
    {"ArrowLeft", 37},
    {"ArrowRight", 39},
    {"Home", 36},
    {"End", 35},
    {"PageUp", 33},
    {"PageDown", 34},
    {"Insert", 45},
    {"CapsLock", 20},
    {"ShiftLeft", 160},
    {"ShiftRight", 161},
    {"ControlLeft", 162},
    {"ControlRight", 163},
    {"AltLeft", 164},
    {"AltRight", 165},
    {"MetaLeft", 91},
    {"MetaRight", 92},
    {"ContextMenu", 93},
    {"NumLock", 144},
    {"ScrollLock", 145},
    {"Pause", 19},
    {"PrintScreen", 44},
    {"Minus", 189},
    {"Equal", 187},
    {"BracketLeft", 219},
    {"BracketRight", 221},
    {"Backslash", 220},
    {"IntlBackslash", 226},
    {"Semicolon", 186},
    {"Quote", 222},
    {"Comma", 188},
    {"Period", 190},
    {"Slash", 191},
    {"Backquote", 192},
    {"NumpadDecimal", 110},
    {"NumpadDivide", 111},
    {"NumpadMultiply", 106},
    {"NumpadSubtract", 109},
    {"NumpadAdd", 107},
    {"NumpadEqual", 187},
    {"NumpadComma", 110},
    {"NumpadClear", 12},
};

// Keys whose lParam gets bit 24 in BuildKeyForward: 33 through 40, Insert 45, Delete 46, keypad
// divide 111, NumLock 144, and right Control and right Alt (163, 165).
bool IsExtendedVk(std::uint16_t vk)
{
  return (vk >= 33 && vk <= 40) || vk == 45 || vk == 46 || vk == 111 || vk == 144 || vk == 163 || vk == 165;
}

// Keys outside the letter, digit, keypad-digit and function-key ranges: the set-1 scan code of a
// US keyboard (as the system's virtual-key translation gives it) and the X keysym.
struct VkRow {
  std::uint16_t vk;
  std::uint8_t scan;
  std::uint32_t keysym;
};

// Each vk appears once. Generic modifiers 16, 17 and 18 have rows as well as the side-specific 160
// to 165, so a modifier left generic still gets a scan code and keysym.
constexpr VkRow kVkTable[] = {
    {8, 0x0E, 0xFF08},   // BackSpace
    {9, 0x0F, 0xFF09},   // Tab
    {12, 0x4C, 0xFF0B},  // Clear
    {13, 0x1C, 0xFF0D},  // Return (KP_Enter when extended)
    {16, 0x2A, 0xFFE1},  // Shift_L
    {17, 0x1D, 0xFFE3},  // Control_L
    {18, 0x38, 0xFFE9},  // Alt_L
    {19, 0x45, 0xFF13},  // Pause
    {20, 0x3A, 0xFFE5},  // Caps_Lock
    {27, 0x01, 0xFF1B},  // Escape
    {32, 0x39, 0x0020},  // space
    {33, 0x49, 0xFF55},  // Prior
    {34, 0x51, 0xFF56},  // Next
    {35, 0x4F, 0xFF57},  // End
    {36, 0x47, 0xFF50},  // Home
    {37, 0x4B, 0xFF51},  // Left
    {38, 0x48, 0xFF52},  // Up
    {39, 0x4D, 0xFF53},  // Right
    {40, 0x50, 0xFF54},  // Down
    {44, 0x54, 0xFF61},  // Print
    {45, 0x52, 0xFF63},  // Insert
    {46, 0x53, 0xFFFF},  // Delete
    {91, 0x5B, 0xFFEB},  // Super_L
    {92, 0x5C, 0xFFEC},  // Super_R
    {93, 0x5D, 0xFF67},  // Menu
    {106, 0x37, 0xFFAA}, // KP_Multiply
    {107, 0x4E, 0xFFAB}, // KP_Add
    {109, 0x4A, 0xFFAD}, // KP_Subtract
    {110, 0x53, 0xFFAE}, // KP_Decimal
    {111, 0x35, 0xFFAF}, // KP_Divide
    {144, 0x45, 0xFF7F}, // Num_Lock
    {145, 0x46, 0xFF14}, // Scroll_Lock
    {160, 0x2A, 0xFFE1}, // Shift_L
    {161, 0x36, 0xFFE2}, // Shift_R
    {162, 0x1D, 0xFFE3}, // Control_L
    {163, 0x1D, 0xFFE4}, // Control_R
    {164, 0x38, 0xFFE9}, // Alt_L
    {165, 0x38, 0xFFEA}, // Alt_R
    {186, 0x27, 0x003B}, // semicolon
    {187, 0x0D, 0x003D}, // equal
    {188, 0x33, 0x002C}, // comma
    {189, 0x0C, 0x002D}, // minus
    {190, 0x34, 0x002E}, // period
    {191, 0x35, 0x002F}, // slash
    {192, 0x29, 0x0060}, // grave
    {219, 0x1A, 0x005B}, // bracketleft
    {220, 0x2B, 0x005C}, // backslash
    {221, 0x1B, 0x005D}, // bracketright
    {222, 0x28, 0x0027}, // apostrophe
    {226, 0x56, 0x003C}, // less (the key beside the left Shift)
};

// Linear search; returns nullptr for a vk without a row, which ScanCode and VirtualKeyToKeysym
// both turn into 0.
const VkRow* FindVk(std::uint16_t vk)
{
  for (const VkRow& row : kVkTable)
    if (row.vk == vk)
      return &row;
  return nullptr;
}

// Range rules first, then the table. Letters index kLetters by their offset from 'A'. Digits '1'
// to '9' run from 0x02, so '9' gives 0x0A, and '0' follows at 0x0B. Keypad digits 96 to 105 index
// kNumpad. Function keys come in blocks: F11 (122) gives 0x57 and F13 (124) gives 0x64.
std::uint32_t ScanCode(std::uint16_t vk)
{
  static constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  static constexpr std::uint8_t kNumpad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (vk >= 'A' && vk <= 'Z')
    return kLetters[vk - 'A'];
  if (vk >= '1' && vk <= '9')
    return 0x02 + (vk - '1');
  if (vk == '0')
    return 0x0B;
  if (vk >= 96 && vk <= 105)
    return kNumpad[vk - 96];
  if (vk >= 112 && vk <= 121) // F1..F10
    return 0x3B + (vk - 112);
  if (vk == 122 || vk == 123) // F11, F12
    return 0x57 + (vk - 122);
  if (vk >= 124 && vk <= 134) // F13..F23
    return 0x64 + (vk - 124);
  if (vk == 135) // F24
    return 0x76;
  const VkRow* row = FindVk(vk);
  // Unknown keys give 0, which leaves bits 16 to 23 of lParam clear.
  return row ? row->scan : 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::uint16_t KeyCodeToVirtualKey(std::string_view code)
{
  for (const CodeRow& row : kKeyCodeTable)
    if (row.code == code)
      return row.vk;
  // Only the exact four-character form is taken. "KeyS" gives 83, a lower-case letter is accepted
  // too, and "Key1" returns 0 at once without trying the rules below.
  if (code.size() == 4 && code.starts_with("Key")) {
    const char c = code[3];
    if (c >= 'a' && c <= 'z')
      return static_cast<std::uint16_t>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
      return static_cast<std::uint16_t>(c);
    return 0;
  }
  // A digit key maps to its ASCII digit, so "Digit7" gives 55.
  if (code.size() == 6 && code.starts_with("Digit") && IsDigit(code[5]))
    return static_cast<std::uint16_t>(code[5]);
  // Keypad digits start at 96, so "Numpad3" gives 99; other keypad names such as "NumpadEnter"
  // were already matched by the table.
  if (code.size() == 7 && code.starts_with("Numpad") && IsDigit(code[6]))
    return static_cast<std::uint16_t>(96 + (code[6] - '0'));
  // Everything after 'F' must parse as a whole number from 1 to 24. "F5" gives 116, while "F25",
  // "F1x" and "Fn" fall through to 0.
  if (code.size() >= 2 && code[0] == 'F') {
    int n = 0;
    const char* first = code.data() + 1;
    const char* last = code.data() + code.size();
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec == std::errc() && end == last && n >= 1 && n <= 24)
      return static_cast<std::uint16_t>(111 + n);
  }
  return 0;
}

std::optional<KeyForward> BuildKeyForward(const KeyFwdEvent& event)
{
  const bool isDown = event.type == "keydown";
  const bool isUp = event.type == "keyup";
  if (!isDown && !isUp)
    return std::nullopt;

  // The legacy keyCode is preferred, keeping only its low 16 bits; a zero or negative keyCode
  // falls back to the physical key name.
  std::uint16_t vk = event.keyCode > 0 ? static_cast<std::uint16_t>(event.keyCode & 0xFFFF) : 0;
  if (vk == 0 && !event.code.empty())
    vk = KeyCodeToVirtualKey(event.code);
  const std::string_view code = event.code;
  // A generic modifier code 16, 17 or 18 is made side-specific from the code name, so 16 with
  // "ShiftRight" becomes 161 and stays 16 without a side. The Meta names force 91 or 92 whatever
  // keyCode was.
  if (vk == 16)
    vk = code == "ShiftLeft" ? 160 : code == "ShiftRight" ? 161 : vk;
  else if (vk == 17)
    vk = code == "ControlLeft" ? 162 : code == "ControlRight" ? 163 : vk;
  else if (vk == 18)
    vk = code == "AltLeft" ? 164 : code == "AltRight" ? 165 : vk;
  else if (code == "MetaLeft")
    vk = 91;
  else if (code == "MetaRight")
    vk = 92;
  // Neither a keyCode nor a known name: nothing is forwarded.
  if (vk == 0)
    return std::nullopt;

  KeyForward k;
  k.vk = vk;
  k.keyUp = isUp;
  k.shift = event.shiftKey;
  k.ctrl = event.ctrlKey;
  k.alt = event.altKey;
  k.code = event.code;
  // NumpadEnter shares vk 13 with Enter, so only the code name can mark it extended;
  // VirtualKeyToKeysym later uses this flag to choose the keypad Enter keysym.
  k.extended = IsExtendedVk(vk) || code == "NumpadEnter";
  const bool altNoCtrl = event.altKey && !event.ctrlKey;
  // Alt held without Ctrl turns any key into a system key, and Alt itself (18, 164, 165) and F10
  // (121) are system keys even alone; Ctrl+Alt+key stays an ordinary key message.
  k.systemKey = altNoCtrl || vk == 18 || vk == 164 || vk == 165 || vk == 121;
  // Repeat count 1 in the low bits, scan code in bits 16 to 23. For a key-up of F1 (vk 112, scan
  // 0x3B), bits 30 and 31 are added below, giving 0xC03B0001 with message 257.
  k.lParam = 1u | (ScanCode(vk) << 16);
  if (k.extended)
    k.lParam |= 1u << 24;
  if (altNoCtrl)
    k.lParam |= 1u << 29;
  // The previous-state bit is set for every key-up and for auto-repeated downs; only a first
  // key-down leaves it clear.
  if (isUp || event.repeat)
    k.lParam |= 1u << 30;
  if (isUp)
    k.lParam |= 1u << 31;
  k.message = isDown ? (k.systemKey ? kWmSysKeyDown : kWmKeyDown) : (k.systemKey ? kWmSysKeyUp : kWmKeyUp);
  return k;
}

// Range rules come first. Keypad digits 96 to 105 map from 0xFFB0, so Numpad3 (99) gives 0xFFB3.
// F1 to F24 (112 to 135) run on from 0xFFBE, so F12 (123) gives 0xFFC9.
std::uint32_t VirtualKeyToKeysym(std::uint16_t vk, bool extended)
{
  if (vk >= 'A' && vk <= 'Z')
    return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9')
    return vk;
  if (vk >= 96 && vk <= 105)
    return 0xFFB0 + (vk - 96); // KP_0..KP_9
  if (vk >= 112 && vk <= 135)
    return 0xFFBE + (vk - 112); // F1..F24
  // Only vk 13 depends on extended; a plain Enter falls through to the table's Return keysym.
  if (vk == 13 && extended)
    return 0xFF8D; // KP_Enter
  const VkRow* row = FindVk(vk);
  return row ? row->keysym : 0;
}

std::uint32_t KeyModifierMask(const KeyForward& key)
{
  // Only Shift, Ctrl and Alt contribute, since KeyForward carries no Meta state; Shift with Ctrl
  // gives 5.
  return (key.shift ? 1u : 0u) | (key.ctrl ? 4u : 0u) | (key.alt ? 8u : 0u);
}

} // namespace cv9::platform
