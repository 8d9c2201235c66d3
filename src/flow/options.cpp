// Reading the program's own options, and the line that says what is wrong with one.
#include "flow/options.h"

#include <string_view>

namespace qcar {

const char* const kUsageLine =
    "usage: qcar [-h|--help] [--version] [--charset=auto|utf8|cp437] "
    "[--tag-charset=cp437|utf8] [--idle=SECONDS] [--config=FILE] [--caller=NAME] [--door] "
    "[--message=FILE] [--] [/SWITCH...]";

namespace {

constexpr std::size_t kMostIdleDigits = 6;

bool parseSeconds(std::string_view text, int& seconds) {
  if (text.empty() || text.size() > kMostIdleDigits) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  seconds = value;
  return true;
}

// One option: its name (without the "="), and what to make of its value, which is absent when
// the argument holds no "=". The text it gives is the complaint, empty when the value is good.
struct OptionRule {
  std::string_view name;
  std::string (*take)(Options& options, std::optional<std::string_view> value);
};

std::string flag(bool& field, std::string_view name, std::optional<std::string_view> value) {
  if (value) return "qcar: " + std::string(name) + " takes no value";
  field = true;
  return "";
}

const OptionRule kRules[] = {
    {"--help", [](Options& o, auto value) { return flag(o.help, "--help", value); }},
    {"--version", [](Options& o, auto value) { return flag(o.version, "--version", value); }},
    {"--door", [](Options& o, auto value) { return flag(o.door, "--door", value); }},
    {"--charset",
     [](Options& o, auto value) -> std::string {
       if (!value || (*value != "auto" && *value != "utf8" && *value != "cp437"))
         return "qcar: --charset takes cp437, utf8 or auto";
       o.charset = *value;
       return "";
     }},
    {"--tag-charset",
     [](Options& o, auto value) -> std::string {
       if (!value || (*value != "utf8" && *value != "cp437"))
         return "qcar: --tag-charset takes cp437 or utf8";
       o.tagCharset = *value;
       return "";
     }},
    {"--idle",
     [](Options& o, auto value) -> std::string {
       if (!value || !parseSeconds(*value, o.idleSeconds))
         return "qcar: --idle takes a number of seconds, 0 to 999999";
       return "";
     }},
    {"--config",
     [](Options& o, auto value) -> std::string {
       // A native path, as the sysop's shell or BBS gives it: none of the DOS name rules.
       if (!value || value->empty()) return "qcar: --config takes a file name";
       o.configFile = *value;
       return "";
     }},
    {"--message",
     [](Options& o, auto value) -> std::string {
       if (!value || value->empty()) return "qcar: --message takes a file name";
       o.messageFile = *value;
       return "";
     }},
    {"--caller",
     [](Options& o, auto value) -> std::string {
       // An empty name is allowed: it is no name, as a BBS gives it for a caller it does not know.
       if (!value) return "qcar: --caller takes a name (--caller=NAME)";
       o.caller = std::string(*value);
       return "";
     }},
};

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  std::size_t first = 0;
  for (; first < arguments.size(); ++first) {
    std::string_view argument = arguments[first];
    if (first == 0 && argument == "-h") argument = "--help";
    if (argument.substr(0, 2) != "--") break;
    if (argument == "--") {
      ++first;
      break;
    }
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = argument.substr(equals + 1);
    const OptionRule* rule = nullptr;
    for (const OptionRule& r : kRules)
      if (r.name == name) rule = &r;
    if (!rule) {
      parsed.complaint = "qcar: unrecognized option '" + std::string(argument) + "'";
      return parsed;
    }
    parsed.complaint = rule->take(options, value);
    if (!parsed.complaint.empty() || options.version) return parsed;
  }
  options.tail.assign(arguments.begin() + static_cast<long>(first), arguments.end());
  return parsed;
}

}  // namespace qcar
