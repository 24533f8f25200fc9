/*
 * Turns a settings file of "name = value" lines into "--name=value" arguments and splices them
 * into a command line. ConfigFileArguments reads at most 64 KiB and checks each line's syntax. It
 * also rejects any name known refuses, then keeps only the names wanted accepts. WithConfigFile
 * finds the file named by --config. It passes a wanted test that also drops names already on the
 * command line. It then inserts the resulting arguments where --config stands.
 */
#include "server/config_file.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace tavrel {
namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsSettingName(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The name of a long option argument ("--port" or "--port=8080"), else empty.
std::string_view OptionName(std::string_view arg) {
  if (arg.size() < 3 || arg.substr(0, 2) != "--") return {};
  arg.remove_prefix(2);
  return arg.substr(0, arg.find('='));
}

}  // namespace

// known and wanted are both tests of an option's name; the program's one call names them.
std::vector<std::string> ConfigFileArguments(const std::filesystem::path& file,
                                             // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                                             const std::function<bool(std::string_view)>& known,
                                             const std::function<bool(std::string_view)>& wanted) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the settings file " + file.string());
  // Asking for one byte past the limit lets a file of exactly 64 KiB pass while a larger one shows
  // up after the resize.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw std::runtime_error("cannot read the settings file " + file.string());
  // A short read at end of file sets eof and fail but not bad, so gcount gives the bytes actually
  // read.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes)
    throw std::runtime_error("settings file " + file.string() + " is larger than 64 KiB");

  std::vector<std::pair<std::string, std::string>> settings;
  std::string_view rest = text;
  for (int number = 1; !rest.empty(); ++number) {
    // The last line may lack a newline; find then gives npos, and min turns it into rest.size().
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // "#" at the start or after a blank begins a comment.
    for (std::size_t hash = line.find('#'); hash != std::string_view::npos;
         hash = line.find('#', hash + 1)) {
      // A "#" inside a word stays part of the text. For example, "port = 80#1" keeps the value
      // "80#1", while "port = 80 #1" keeps "80".
      if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
        line = line.substr(0, hash);
        break;
      }
    }
    line = Trimmed(line);
    if (line.empty()) continue;
    const auto fail = [&](const std::string& why) {
      throw std::runtime_error("settings file " + file.string() + ", line " +
                               std::to_string(number) + ": " + why);
    };
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) fail("expected name = value");
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (!IsSettingName(name)) fail("a name is lower-case letters, digits and dashes");
    if (value.empty()) fail("no value for " + std::string(name));
    if (!known(name)) fail("unknown setting " + std::string(name));
    // An unwanted name has already passed the syntax check and known, so a misspelt setting still
    // fails even when it would be skipped.
    if (!wanted(name)) continue;
    const auto same = [&](const auto& setting) { return setting.first == name; };
    // A repeated name moves to the position of its last line. For example, lines port=1, host=x,
    // port=2 give host=x, then port=2.
    settings.erase(std::remove_if(settings.begin(), settings.end(), same), settings.end());
    settings.emplace_back(name, value);
  }
  std::vector<std::string> args;
  // One "--name=value" argument each, so that a value starting with a dash stays a value.
  args.reserve(settings.size());
  for (const auto& [name, value] : settings) args.push_back("--" + name + "=" + value);
  return args;
}

// known and wanted are both tests of an option's name; the program's one call names them.
std::vector<std::string> WithConfigFile(std::vector<std::string> args,
                                        // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                                        const std::function<bool(std::string_view)>& known,
                                        const std::function<bool(std::string_view)>& wanted) {
  std::size_t at = 0;
  std::string file;
  for (; at < args.size(); ++at) {
    // Arguments after "--" are not options, so a "--config" there is ignored.
    if (args[at] == "--") return args;
    // A bare "--config" as the last argument has no file, so scanning goes on. If nothing else
    // matches, args come back unchanged.
    if (args[at] == "--config" && at + 1 < args.size()) {
      file = args[at + 1];
      break;
    }
    if (args[at].rfind("--config=", 0) == 0) {
      // 9 is the length of "--config=".
      file = args[at].substr(9);
      break;
    }
  }
  if (at == args.size()) return args;
  const auto on_command_line = [&](std::string_view name) {
    return std::any_of(args.begin(), args.end(),
                       [&](const std::string& arg) { return OptionName(arg) == name; });
  };
  const std::vector<std::string> settings = ConfigFileArguments(
      file, known, [&](std::string_view name) { return wanted(name) && !on_command_line(name); });
  // The settings go before "--config", which stays in args along with its file argument.
  args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), settings.begin(), settings.end());
  return args;
}

}  // namespace tavrel
