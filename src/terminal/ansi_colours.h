// DOS colour numbers and the ANSI ones of SGR: one table, both ways.
#pragma once

namespace qcar {

/// The ANSI colour (SGR 30 + n, 40 + n) of each DOS colour 0-7: ANSI counts red-green-blue,
/// DOS blue-green-red, so blue and red, cyan and brown change places. The table is its own
/// inverse: it also gives the DOS colour of an ANSI one.
inline constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// The ANSI colour 0-7 of the DOS colour's base (its low three bits).
constexpr int ansiColour(int dosColour) { return kDosToAnsi[dosColour & 7]; }
/// The DOS colour 0-7 of an ANSI colour 0-7.
constexpr int dosColour(int ansiColour) { return kDosToAnsi[ansiColour & 7]; }

}  // namespace qcar
