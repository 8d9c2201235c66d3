// A console for tests: keys from a script, nothing shown, the screen model to read.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"

namespace qcar::testing {

/// The keys of a typed text, one per character ("\r" is Enter, "\b" Backspace).
inline std::vector<std::string> typed(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) keys.push_back(std::string(1, c));
  return keys;
}

/// The keys a UTF-8 terminal sends for a typed text: one per character, a letter as its UTF-8
/// bytes.
inline std::vector<std::string> typedUtf8(const std::string& text) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    while (i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    keys.push_back(text.substr(i, length));
    i += length;
  }
  return keys;
}

/// Hands out scripted keys; when they run out the caller is gone.
class ScriptedKeys : public KeySource {
 public:
  void add(const std::vector<std::string>& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  void add(const std::string& key) { keys_.push_back(key); }
  std::optional<std::string> nextKey() override {
    ++asked_;
    if (keys_.empty()) return std::nullopt;
    std::string key = keys_.front();
    keys_.pop_front();
    ++read_;
    return key;
  }
  std::size_t left() const { return keys_.size(); }
  /// How many keys were handed out.
  std::size_t read() const { return read_; }
  /// How often a key was asked for, the end of the keys included.
  std::size_t asked() const { return asked_; }

 private:
  std::deque<std::string> keys_;
  std::size_t read_ = 0;
  std::size_t asked_ = 0;
};

/// Counts how often the program asked for the screen to be shown, and passes the screen on
/// to another display when it has one.
class CountingDisplay : public Display {
 public:
  void show(const ScreenModel& screen) override {
    ++shown;
    if (also) also->show(screen);
  }
  int shown = 0;
  Display* also = nullptr;
};

/// A console with scripted keys, installed for the life of the object.
class ScriptedConsole {
 public:
  ScriptedConsole() : console_(keys_, display_) { installConsole(&console_); }
  ~ScriptedConsole() { installConsole(nullptr); }
  ScriptedKeys& keys() { return keys_; }
  ScreenModel& screen() { return console_.screen(); }
  CountingDisplay& display() { return display_; }

 private:
  ScriptedKeys keys_;
  CountingDisplay display_;
  Console console_;
};

/// One row of the screen with its trailing blanks dropped.
inline std::string rowOf(const ScreenModel& screen, int row) {
  std::string text = screen.rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace qcar::testing
