// The settings file of tavrel-server: lines "name = value", the names being the long options
// without their dashes ("port = 8080"), "#" starting a comment.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The settings of file as command-line arguments ("--port=8080", ...), in file order, for the
// names wanted(name) accepts; a name given twice counts once, the last line winning. Throws
// std::runtime_error naming the file and line for a file that cannot be read or is over 64 KiB,
// a line without " = " or with an empty value, a name that is not lower-case letters, digits and
// dashes, or a name known(name) refuses.
std::vector<std::string> ConfigFileArguments(const std::filesystem::path& file,
                                             const std::function<bool(std::string_view)>& known,
                                             const std::function<bool(std::string_view)>& wanted);

// args (the arguments after the program name) with the settings of the file that follows
// "--config" (or "--config=FILE") put in front of "--config", leaving out every name that args
// give themselves, so the command line wins; args as they are without "--config".
std::vector<std::string> WithConfigFile(std::vector<std::string> args,
                                        const std::function<bool(std::string_view)>& known,
                                        const std::function<bool(std::string_view)>& wanted);

}  // namespace tavrel
