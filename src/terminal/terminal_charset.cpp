// The terminal's character set from TERM and the locale, looked at without keeping the locale.
#include "terminal/terminal_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qcar {

std::optional<Charset> charsetFromLocale() {
  const char* term = std::getenv("TERM");
  std::string_view name = term ? term : "";
  for (std::string_view pcTerminal : {"ansi", "pc", "scoansi", "syncterm"})
    if (name.starts_with(pcTerminal)) return Charset::Cp437;
  // The rest of the program keeps the C locale's rules for bytes: only look.
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::optional<Charset> charset;
  if (const char* locale = std::setlocale(LC_CTYPE, "")) {
    std::string_view found = locale;
    std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8")
      charset = Charset::Utf8;
    else if (found != "C" && found != "POSIX")
      charset = Charset::Cp437;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

std::optional<Charset> charsetByColumn(int column) {
  if (column == 2) return Charset::Utf8;
  if (column == 3) return Charset::Cp437;
  return std::nullopt;
}

}  // namespace qcar
