/*
 * Tests the support utilities: the SOAP router address built from a domain setting, two
 * string-tidying helpers, settings read from an INI file named by NORVANE_SETTINGS under
 * registry-style key paths, and the user and host names. The settings tests write the file in
 * SetUp and remove it in TearDown, so every lookup sees the same known values.
 */
#include "support/utilities.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace norvane {
namespace {

struct EndpointCase {
  const char* domain;
  const char* url;
};

TEST(GetEndpointURL, BuildsTheRouterAddressFromTheDomainText) {
  const EndpointCase cases[] = {
      {"docs.example.com", "http://docs.example.com/servlet/XMLSOAPRouter"},
      {"docs.example.com:8080", "http://docs.example.com:8080/servlet/XMLSOAPRouter"},
      {"http://docs.example.com", "http://docs.example.com/servlet/XMLSOAPRouter"},
      {"http://docs.example.com/", "http://docs.example.com/servlet/XMLSOAPRouter"},
      // A bare name ending in "/" keeps its slash.
      {"docs.example.com/", "http://docs.example.com//servlet/XMLSOAPRouter"},
      {" \tdocs.example.com\r\n", "http://docs.example.com/servlet/XMLSOAPRouter"},
      {"", "http:///servlet/XMLSOAPRouter"},
      // TLS keeps its scheme, and the scheme test ignores letter case.
      {"https://docs.example.com", "https://docs.example.com/servlet/XMLSOAPRouter"},
      {"HTTPS://docs.example.com/", "HTTPS://docs.example.com/servlet/XMLSOAPRouter"},
      {"HTTP://docs.example.com", "HTTP://docs.example.com/servlet/XMLSOAPRouter"},
      {"ftp://docs.example.com", "http://ftp://docs.example.com/servlet/XMLSOAPRouter"},
  };
  for (const EndpointCase& c : cases) EXPECT_EQ(GetEndpointURL(c.domain), c.url) << c.domain;
}

TEST(TrimAll, RemovesControlCharactersAndBlanksAtTheEndsOnly) {
  EXPECT_EQ(TrimAll(""), "");
  // The explicit length keeps the embedded NUL bytes inside the string instead of ending the
  // literal there.
  EXPECT_EQ(TrimAll(std::string(" \t\r\n\x01\0 ", 7)), "");
  EXPECT_EQ(TrimAll(std::string("\0 a  b\tc \x1f", 10)), "a  b\tc");
  EXPECT_EQ(TrimAll("\xE9t\xE9 "), "\xE9t\xE9");  // bytes above 127 are text
}

TEST(CollapseRepeats, TrimsBlanksAndReducesRunsOfOneCharacter) {
  EXPECT_EQ(CollapseRepeats("  my   new  folder ", " "), "my new folder");
  EXPECT_EQ(CollapseRepeats(" a,,,b , ,c ", ","), "a,b , ,c");
  EXPECT_EQ(CollapseRepeats("\ta  b\t", " "), "\ta b\t");  // only blanks are trimmed
  EXPECT_EQ(CollapseRepeats(" a  b ", "  "), "a  b");      // a longer Ch never matches
  EXPECT_EQ(CollapseRepeats("   ", " "), "");
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the file name keeps test runs in parallel processes from writing the same
    // file.
    path_ = std::filesystem::temp_directory_path() /
            ("norvane-utilities-" + std::to_string(::getpid()) + ".ini");
    // Port's hex value 0x1f90 is 8080, which GetRegString gives back as decimal text; "dword:zz"
    // holds no hex digits, so its value is treated as unreadable.
    std::ofstream(path_) << "[Software\\Belvano\\Norvane]\n"
                            "InstallPath=/opt/norvane\n"
                            "Port=dword:00001f90\n"
                            "Empty=\n"
                            "Odd=dword:zz\n";
    ::setenv("NORVANE_SETTINGS", path_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("NORVANE_SETTINGS");
    std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
};

TEST_F(RegistryTest, GetRegStringGivesTextNumbersAndEmptyForAnythingMissing) {
  EXPECT_EQ(GetRegString("Software\\Belvano\\Norvane", "InstallPath"), "/opt/norvane");
  EXPECT_EQ(GetRegString("Software\\Belvano\\Norvane", "Port"), "8080");
  EXPECT_EQ(GetRegString("Software\\Belvano\\Norvane", "Empty"), "");
  EXPECT_EQ(GetRegString("Software\\Belvano\\Norvane", "Odd"), "");
  EXPECT_EQ(GetRegString("Software\\Belvano\\Norvane", "Missing"), "");
  EXPECT_EQ(GetRegString("Software\\Belvano\\Nowhere", "InstallPath"), "");
}

TEST_F(RegistryTest, QueryRegValueReportsItsStatus) {
  const auto key = OpenSettingsKey("Software\\Belvano\\Norvane");
  ASSERT_TRUE(key);
  RegValue value;
  // Status 0 means read; 2 means the value or the key is missing, a null key included; -1 means a
  // value that cannot be parsed. On any failure the variant keeps what it held.
  EXPECT_EQ(QueryRegValue(&*key, "Port", value), 0);
  EXPECT_EQ(std::get<std::int32_t>(value), 8080);
  RegValue untouched = std::string("kept");
  EXPECT_EQ(QueryRegValue(&*key, "Missing", untouched), 2);
  EXPECT_EQ(QueryRegValue(&*key, "Odd", untouched), -1);
  EXPECT_EQ(QueryRegValue(nullptr, "Port", untouched), 2);
  EXPECT_EQ(std::get<std::string>(untouched), "kept");
}

TEST(SystemNames, AreTheEffectiveUserAndTheHost) {
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(GetLoginUserName(), pw->pw_name);
  char host[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the name stays terminated
  // even if gethostname truncates it.
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(GetMachineName(), host);
}

}  // namespace
}  // namespace norvane
