// Keys the page does not use itself go to the window the editor is open in, so the host's
// shortcuts keep working while the page has the focus. The page describes a key as a browser key
// event; this file turns it into the key message a Windows host window would receive (virtual
// key, message number, lParam bits), which is what the plug-in logs and tests check, and into the
// X keysym and modifier mask that every Linux key sink delivers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cv9::platform {

// The page's ForwardKeyEvent, members missing or of another type taking these defaults.
struct KeyFwdEvent {
  std::string type; // "keydown" or "keyup"; anything else is not forwarded
  std::string key;  // read, not used
  std::string code; // the physical key's name, "KeyS", "ShiftRight", "NumpadEnter", ...
  int keyCode = 0;  // the browser's legacy key code
  bool repeat = false;
  bool shiftKey = false;
  bool ctrlKey = false;
  bool altKey = false;
  bool metaKey = false; // read, not used
};

// Windows key message numbers.
inline constexpr std::uint32_t kWmKeyDown = 256;
inline constexpr std::uint32_t kWmKeyUp = 257;
inline constexpr std::uint32_t kWmSysKeyDown = 260;
inline constexpr std::uint32_t kWmSysKeyUp = 261;

// One key to deliver.
struct KeyForward {
  std::uint16_t vk = 0;      // Windows virtual-key code, side-specific for modifiers
  std::uint32_t message = 0; // kWmKeyDown, kWmKeyUp, kWmSysKeyDown or kWmSysKeyUp
  std::uint32_t lParam = 0;  // repeat count 1, scan code, extended (24), context (29), previous (30), transition (31)
  bool keyUp = false;
  bool systemKey = false; // Alt without Ctrl, or Alt or F10 itself
  bool extended = false;  // bit 24
  bool shift = false, ctrl = false, alt = false;
  std::string code;
};

// The virtual key of a physical key name: the fixed table, "KeyA".."KeyZ", "Digit0".."Digit9",
// "Numpad0".."Numpad9" and "F1".."F24"; 0 when unknown.
std::uint16_t KeyCodeToVirtualKey(std::string_view code);

// The key message for a page key event; nothing when it is neither a key-down nor a key-up or
// names no known key.
std::optional<KeyForward> BuildKeyForward(const KeyFwdEvent& event);

// The X keysym of a virtual key (letters as their lower-case keysyms, the Shift state travels in
// the modifier mask); extended picks the keypad Enter. 0 when there is none.
std::uint32_t VirtualKeyToKeysym(std::uint16_t vk, bool extended);

// X and GDK modifier bits of a key: Shift 1, Control 4, Alt (Mod1) 8.
std::uint32_t KeyModifierMask(const KeyForward& key);

} // namespace cv9::platform
