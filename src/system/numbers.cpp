// Rounding, printing and reading numbers the way the program's screens and files need them.
#include "system/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qcar {

// Rounds, prints and parses numbers without keeping state between calls. Exact halves go to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4. Parsing stops quietly at the first character
// that does not fit, where printing has a form for large and fractional values alike.
long long roundHalfEven(double value) {
  double whole = std::floor(value);
  double fraction = value - whole;
  if (fraction > 0.5) return static_cast<long long>(whole) + 1;
  if (fraction < 0.5) return static_cast<long long>(whole);
  long long w = static_cast<long long>(whole);
  // The floor is the lower neighbour for negatives too: -2.5 has whole -3, which is odd, so the
  // result is -2.
  return w % 2 == 0 ? w : w + 1;
}

// A non-negative value gets a blank in the sign's place; enterTag relies on it to separate "have"
// from the number.
std::string numberText(double value) {
  std::string text = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  char digits[64];
  // Whole values below 1e15 keep every digit; others get seven significant ones, so 1234567.8
  // prints as 1234568.
  if (magnitude == std::floor(magnitude) && magnitude < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", magnitude);
  } else {
    std::snprintf(digits, sizeof digits, "%.7G", magnitude);
  }
  std::string body = digits;
  // Fractions print without their leading zero: .95, not 0.95.
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body.erase(0, 1);
  return text + body;
}

double numberValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number += text[i++];
      digits = true;
    }
  }
  if (!digits) return 0;
  // An exponent counts only when digits follow its letter and sign.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    // The letter D becomes e because strtod does not know it: "1D3" gives 1000, while "1E+" stays
    // 1.
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool expDigits = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      exponent += text[j++];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

char* writeDigits(char* out, unsigned long long value) {
  // Twenty digits hold the largest 64-bit value. No terminator is written; the caller gets the end
  // back.
  char reversed[20];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *out++ = reversed[--n];
  return out;
}

}  // namespace qcar
