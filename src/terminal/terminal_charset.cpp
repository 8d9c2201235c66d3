// The terminal's character set from TERM and the locale, looked at without keeping the locale.
#include "terminal/terminal_charset.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qcar {

Charset detectCharset() {
  const char* term = std::getenv("TERM");
  std::string_view name = term ? term : "";
  for (std::string_view pcTerminal : {"ansi", "pc", "scoansi", "syncterm"})
    if (name.starts_with(pcTerminal)) return Charset::Cp437;
  // The rest of the program keeps the C locale's rules for bytes: only look.
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    std::string_view codeset = nl_langinfo(CODESET);
    utf8 = codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8 ? Charset::Utf8 : Charset::Cp437;
}

}  // namespace qcar
