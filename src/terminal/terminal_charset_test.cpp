// Tests of the character set that --charset=auto picks.
#include "terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace qcar {
namespace {

// Sets an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Where the locale names no character set (C, POSIX, or one the system lacks) and TERM names no
// PC terminal, nothing is known: the terminal is asked.
TEST(CharsetFromLocale, Utf8LocaleUnlessTermNamesAPcTerminal) {
  struct Row {
    const char* locale;
    const char* term;
    std::optional<Charset> charset;
  };
  const Row rows[] = {
      {"C.UTF-8", "xterm-256color", Charset::Utf8},
      {"C.UTF-8", "tmux-256color", Charset::Utf8},
      {"C.UTF-8", "syncterm", Charset::Cp437},
      {"C.UTF-8", "ansi-bbs", Charset::Cp437},
      {"C.UTF-8", "ansi", Charset::Cp437},
      {"C.UTF-8", "pcansi", Charset::Cp437},
      {"C.UTF-8", "scoansi", Charset::Cp437},
      {"C", "xterm", std::nullopt},
      {"POSIX", "xterm-256color", std::nullopt},
      {"xx_NOWHERE.UTF-8", "xterm", std::nullopt},
      {"C", "ansi", Charset::Cp437},
      {"POSIX", "syncterm", Charset::Cp437},
  };
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.locale) + " " + r.term);
    ScopedEnv locale("LC_ALL", r.locale);
    ScopedEnv term("TERM", r.term);
    EXPECT_EQ(charsetFromLocale(), r.charset);
    // Only a look: the program's own locale is left alone.
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
  }
}

}  // namespace
}  // namespace qcar
