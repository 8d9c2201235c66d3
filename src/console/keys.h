// The DOS key codes: the scan codes of the extended keys, and the control keys typed as one byte.
#pragma once

#include <string>

namespace qcar {

/// The scan code of an extended key, which comes as NUL and this byte.
enum class Scan : unsigned char {
  ShiftTab = 15,
  F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68,
  Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81,
  Ins = 82, Del = 83,
  F11 = 133, F12 = 134,
};

/// Every scan code a key can have.
inline constexpr Scan kScanCodes[] = {
    Scan::ShiftTab, Scan::F1,   Scan::F2,    Scan::F3,   Scan::F4,  Scan::F5,   Scan::F6,
    Scan::F7,       Scan::F8,   Scan::F9,    Scan::F10,  Scan::F11, Scan::F12,  Scan::Home,
    Scan::Up,       Scan::PgUp, Scan::Left,  Scan::Right, Scan::End, Scan::Down, Scan::PgDn,
    Scan::Ins,      Scan::Del,
};

/// Enter, whether the terminal sent CR, LF or CR LF.
inline constexpr char kEnter = '\r';
/// Backspace, whether the terminal sent BS or DEL.
inline constexpr char kBackspace = '\b';
/// The Esc key, once no sequence followed it.
inline constexpr char kEsc = '\x1b';

/// The key an extended key is: NUL and its scan code.
inline std::string extendedKey(Scan scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace qcar
