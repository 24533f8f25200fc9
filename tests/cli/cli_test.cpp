// Runs the built norvane tool as a user would, through the shell, and checks its exit status
// and the exact bytes on its standard streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/command_runner.h"
#include "transform/transform.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using Outcome = test_support::CommandOutcome;

class Cli : public test_support::ToolTest {
 protected:
  // Runs the tool with args and input on standard input; stdout_to redirects standard output.
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& stdout_to = "") {
    return test_support::RunCommand(
        {.program = tool_, .args = args, .input = input, .stdout_to = stdout_to}, dir_);
  }
};

// Accented Windows-1252 bytes, a hex escape, an escaped brace and a character XML escapes.
const std::string kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\n"
    "\\pard Caf\xE9 cr\xE8me \\'e9t\xE9 \\{a < b\\} {\\b \xAB gras \xBB}\\par\n}";

TEST_F(Cli, Rtf2xmlWritesTheConversionByteForByte) {
  Write(Path("doc.rtf"), kRtf);
  const Outcome o = Run({"rtf2xml", Path("doc.rtf")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, ConvertRTFToXML(Path("doc.rtf")));
  EXPECT_NE(o.out.find("<D>Caf\xE9 cr\xE8me </D>"), std::string::npos);  // bytes, not UTF-8

  Write(Path("empty.rtf"), "");
  const Outcome empty = Run({"rtf2xml", Path("empty.rtf")});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(Cli, Xml2rtfRebuildsTheRtf) {
  Write(Path("doc.rtf"), kRtf);
  Write(Path("doc.xml"), ConvertRTFToXML(Path("doc.rtf")));
  const Outcome o = Run({"xml2rtf", Path("doc.xml"), Path("back.rtf")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_EQ(Read(Path("back.rtf")), kRtf);
}

TEST_F(Cli, Xml2rtfWritesNothingWithoutDocumentAndFailsOnBadXml) {
  Write(Path("other.xml"), "<?xml version=\"1.0\"?><Other><G/></Other>");
  EXPECT_EQ(Run({"xml2rtf", Path("other.xml"), Path("out.rtf")}).status, 0);
  EXPECT_FALSE(fs::exists(Path("out.rtf")));

  Write(Path("bad.xml"), "<Document><G></Document>");
  const Outcome bad = Run({"xml2rtf", Path("bad.xml"), Path("out.rtf")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "ERROR: Unable to load the XML document\n");
  EXPECT_EQ(bad.out, "");
  EXPECT_FALSE(fs::exists(Path("out.rtf")));
}

TEST_F(Cli, FailuresExitOneWithTheReasonOnStandardError) {
  const Outcome missing = Run({"rtf2xml", Path("missing.rtf")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err.rfind("ERROR: ", 0), 0u) << missing.err;
  EXPECT_NE(missing.err.find("missing.rtf"), std::string::npos) << missing.err;

  EXPECT_EQ(Run({"xml2rtf", Path("missing.xml"), Path("out.rtf")}).status, 1);

  Write(Path("doc.rtf"), kRtf);
  const Outcome full = Run({"rtf2xml", Path("doc.rtf")}, "", "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;
}

TEST_F(Cli, CipherCommandsWorkOnBytes) {
  // The hand-worked answer of the cipher: "ann.PC7" under LANTERN42.
  const Outcome e = Run({"encrypt", "lantern42"}, "ann.PC7");
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.out, "\xA2\xBC\xC2s\xA2\x91k");

  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const Outcome enciphered = Run({"encrypt", "Lantern42"}, all);
  EXPECT_EQ(enciphered.out.size(), all.size());
  const Outcome deciphered = Run({"decrypt", "LANTERN42"}, enciphered.out);
  EXPECT_EQ(deciphered.status, 0);
  EXPECT_EQ(deciphered.out, all);

  // A key typed as UTF-8 is the Windows-1252 key: e-acute is 0xE9, upper-cased to 0xC9 (201).
  EXPECT_EQ(Run({"encrypt", "\xC3\xA9"}, "\x01"s).out, "\xCA");
}

TEST_F(Cli, UsageErrorsExitTwo) {
  const std::vector<std::vector<std::string>> k_bad = {
      {},
      {"bogus"},
      {"rtf2xml"},
      {"rtf2xml", "a.rtf", "b.rtf"},
      {"xml2rtf", "a.xml"},
      {"encrypt"},
      {"decrypt", "key", "more"},
      {"encrypt", "\xE9"},                      // not UTF-8
      {"encrypt", "\xE2\x82\xAC\xE2\x88\x9E"},  // the infinity sign is not in Windows-1252
      {"rtf2xml", "--bogus", "a.rtf"},
  };
  for (const auto& args : k_bad) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err, "");
  }
}

TEST_F(Cli, HelpExitsZeroEverywhere) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"rtf2xml", "--help"}, {"xml2rtf", "-h"}, {"decrypt", "--help"}}) {
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Usage: norvane"), std::string::npos) << o.out;
  }
}

// The libraries a run of program loads, as the dynamic loader reports them (LD_DEBUG=libs). The
// run has a home and settings of its own: a history the user keeps (with passwords in the
// keyring) would have it ask the keyring.
Outcome RunTracingLibraries(const fs::path& program, const std::vector<std::string>& args,
                            const fs::path& dir) {
  std::ofstream(dir / "empty-settings.ini") << "";
  const std::string home = test_support::ShellQuoted(dir.string());
  return test_support::RunCommand(
      {.program = program,
       .args = args,
       .prefix = "HOME=" + home + " XDG_DATA_HOME=" + home + "/share NORVANE_SETTINGS=" +
                 test_support::ShellQuoted((dir / "empty-settings.ini").string()) +
                 " LD_DEBUG=libs"},
      dir);
}

// Qt, the office's UNO and libsecret (with GLib) would double the start-up of every command:
// only the program that shows the dialog's windows and reaches the office loads them, and the
// keyring loads libsecret when first asked.
TEST_F(Cli, CommandsStartWithoutWindowOfficeOrKeyringLibraries) {
  Write(Path("tiny.rtf"), "{\\rtf1 x}");
  const std::string k_heavy[] = {"libQt6", "libuno_", "libsecret"};
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"rtf2xml", Path("tiny.rtf")}, {"history"}, {"open", "--help"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome o = RunTracingLibraries(tool_, args, dir_);
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_NE(o.err.find("calling init: "), std::string::npos) << "no loader trace";
    for (const std::string& library : k_heavy) EXPECT_EQ(o.err.find(library), std::string::npos);
  }
#ifdef NORVANE_TEST_WINDOWS
  // The same trace sees Qt where it is loaded.
  const Outcome desktop =
      RunTracingLibraries(tool_.parent_path() / "norvane-desktop", {"--version"}, dir_);
  EXPECT_EQ(desktop.status, 0);
  EXPECT_NE(desktop.err.find("libQt6Widgets"), std::string::npos);
#endif
}

#ifdef NORVANE_TEST_WINDOWS
// With a display and no answers file, open is handed to the program with the windows: here it
// cannot reach the display it is given, which only Qt reports.
TEST_F(Cli, OpenWithADisplayRunsTheProgramWithTheWindows) {
  const Outcome o = test_support::RunCommand(
      {.program = tool_,
       .args = {"open", "--type", "100", "--host", "memory"},
       .prefix = "NORVANE_ANSWERS= QT_QPA_PLATFORM=xcb DISPLAY=:norvane-none"},
      dir_);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("could not connect to display"), std::string::npos) << o.err;

  // With an answers file the tool plays the dialog itself, display or not.
  Write(Path("answers"), "cancel\n");
  const Outcome played = test_support::RunCommand(
      {.program = tool_,
       .args = {"open", "--type", "100", "--host", "memory", "--answers", Path("answers")},
       .prefix = "QT_QPA_PLATFORM=xcb DISPLAY=:norvane-none LD_DEBUG=libs"},
      dir_);
  EXPECT_EQ(played.status, 3) << played.err;  // cancelled
  EXPECT_EQ(played.err.find("libQt6"), std::string::npos);
}
#endif

}  // namespace
}  // namespace norvane
