// Virtual-key codes: the numbers key messages carry in their wparam.
#pragma once

namespace platform::os {

// Gives names to the key numbers that are compared with a key message's wparam or passed to
// key_down. The values are those of the Windows virtual-key table, so they are fixed by that
// interface and can't be renumbered. Letters and digits have no names here because their codes
// equal their uppercase ASCII characters, and some ranges are named only by their first key, to be
// reached by adding an offset.
inline constexpr int vk_lbutton = 0x01;
inline constexpr int vk_rbutton = 0x02;
inline constexpr int vk_mbutton = 0x04;
inline constexpr int vk_back = 0x08;
inline constexpr int vk_tab = 0x09;
inline constexpr int vk_return = 0x0D;
inline constexpr int vk_shift = 0x10;
inline constexpr int vk_control = 0x11;
inline constexpr int vk_menu = 0x12;  // Alt
inline constexpr int vk_pause = 0x13;
inline constexpr int vk_capital = 0x14;
inline constexpr int vk_escape = 0x1B;
inline constexpr int vk_space = 0x20;
inline constexpr int vk_prior = 0x21;  // Page Up
inline constexpr int vk_next = 0x22;   // Page Down
inline constexpr int vk_end = 0x23;
inline constexpr int vk_home = 0x24;
// The arrows run left, up, right, down from 0x25 to 0x28, not in opposite pairs.
inline constexpr int vk_left = 0x25;
inline constexpr int vk_up = 0x26;
inline constexpr int vk_right = 0x27;
inline constexpr int vk_down = 0x28;
inline constexpr int vk_snapshot = 0x2C;
inline constexpr int vk_insert = 0x2D;
inline constexpr int vk_delete = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their characters.
inline constexpr int vk_numpad0 = 0x60;  // to vk_numpad0 + 9
// Follows directly on the last keypad digit, 0x60 + 9 = 0x69.
inline constexpr int vk_multiply = 0x6A;
inline constexpr int vk_add = 0x6B;
inline constexpr int vk_separator = 0x6C;
inline constexpr int vk_subtract = 0x6D;
inline constexpr int vk_decimal = 0x6E;
inline constexpr int vk_divide = 0x6F;
inline constexpr int vk_f1 = 0x70;  // to vk_f1 + 11 for F12
// Lies inside the range that starts at vk_f1: 0x70 + 3.
inline constexpr int vk_f4 = 0x73;
inline constexpr int vk_f10 = 0x79;
inline constexpr int vk_numlock = 0x90;
inline constexpr int vk_scroll = 0x91;
// Codes for one side of the keyboard, left before right in each pair. They are distinct from
// vk_shift, vk_control and vk_menu, which stand for either side, so a comparison with one form
// doesn't match the other.
inline constexpr int vk_lshift = 0xA0;
inline constexpr int vk_rshift = 0xA1;
inline constexpr int vk_lcontrol = 0xA2;
inline constexpr int vk_rcontrol = 0xA3;
inline constexpr int vk_lmenu = 0xA4;
inline constexpr int vk_rmenu = 0xA5;
// The characters noted from here on are those of a US keyboard; on Windows other layouts put
// different ones on these codes.
inline constexpr int vk_oem_1 = 0xBA;       // ;:
inline constexpr int vk_oem_plus = 0xBB;    // =+
inline constexpr int vk_oem_comma = 0xBC;   // ,<
inline constexpr int vk_oem_minus = 0xBD;   // -_
inline constexpr int vk_oem_period = 0xBE;  // .>
inline constexpr int vk_oem_2 = 0xBF;       // /?
inline constexpr int vk_oem_3 = 0xC0;       // `~
// The codes jump from 0xC0 to 0xDB, so the punctuation keys don't form one continuous range.
inline constexpr int vk_oem_4 = 0xDB;       // [{
inline constexpr int vk_oem_5 = 0xDC;       // \|
inline constexpr int vk_oem_6 = 0xDD;       // ]}
inline constexpr int vk_oem_7 = 0xDE;       // '"

}  // namespace platform::os
