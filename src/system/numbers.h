// Numbers as the program prints, reads and rounds them.
#pragma once

#include <string>
#include <string_view>

namespace qcar {

/// The nearest whole number, halves going to the even one (36.5 gives 36, 37.5 gives 38).
long long roundHalfEven(double value);
/// A blank or "-", then the digits: whole values without a point, others with up to 7
/// significant digits and no leading zero (0.95 gives " .95").
std::string numberText(double value);
/// The number that begins the text after its blanks: sign, digits, point and exponent up to the
/// first other character; 0 when no number begins it.
double numberValue(std::string_view text);
/// Writes the decimal digits of value at out (room for 20 is always enough) and gives the place
/// after them. Allocates nothing, so that a signal handler may call it.
char* writeDigits(char* out, unsigned long long value);

}  // namespace qcar
