// norvane.oxt in a real office: added with unopkg, its menu entries in the office's
// configuration, and each command running the norvane tool (played by NORVANE_ANSWERS) for the
// type of the window it was dispatched from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/uno_strings.h"
#include "server/scratch_server.h"
#include "tests/common/command_runner.h"
#include "tests/libreoffice/test_office.h"

namespace norvane::testing {
namespace {
namespace fs = std::filesystem;
using namespace css;
using lo::ToOUString;
using lo::ToUtf8;
using rtl::OUString;

// The build folder, from the test's CTest environment; empty when run without it.
fs::path BuildDir() {
  const char* dir = std::getenv("NORVANE_TEST_BINARY_DIR");
  return dir ? fs::path(dir) : fs::path();
}

// Runs unopkg VERB ARGS for all users when root (unopkg refuses per-user packages to root),
// else into the given profile; true when it succeeded.
bool Unopkg(const std::string& verb, const std::string& what, const std::string& profile) {
  const bool root = ::geteuid() == 0;
  const std::string line = "unopkg " + verb + (root ? " --shared" : "") +
                           " -env:UserInstallation=" + test_support::ShellQuoted(profile) + " " +
                           test_support::ShellQuoted(what) + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

class OfficeExtension : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(BuildDir().empty()) << "run through ctest: NORVANE_TEST_BINARY_DIR is not set";
    std::string pattern = fs::temp_directory_path() / "norvane-extension-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    server_ = new tavrel::ScratchServer();
    fs::create_directories(server_->store() / "archive");  // login needs a listed entry
    std::ofstream settings(root_ / "settings.ini");
    settings << "[Software\\Belvano\\Norvane]\nInstallPath=" << root_.string() << "\n";
    for (const char* addin : {"Quenta", "Ledra", "Vistan"}) {
      fs::create_directories(root_ / addin / "work");
      settings << "[Software\\Belvano\\Norvane\\" << addin
               << "]\nInstallPath=" << (root_ / addin).string() << "\n";
    }
    settings.close();
    // What the office hands down to the norvane processes its commands start.
    ::setenv("NORVANE_SETTINGS", (root_ / "settings.ini").c_str(), 1);
    ::setenv("NORVANE_ANSWERS", (root_ / "answers.txt").c_str(), 1);
    ::setenv("NORVANE_PROGRAM", (BuildDir() / "cli" / "norvane").c_str(), 1);
    ::setenv("no_proxy", "*", 1);
    // Another office of the same user, started first, holds the per-user pipe the extension's
    // configuration asks for: the commands must still call back into the office they came from.
    decoy_ = new TestOffice({}, "pipe,name=norvane");
    office_ = new TestOffice([](const std::string& profile) {
      profile_ = profile;
      added_ = Unopkg("add --force", (BuildDir() / "norvane.oxt").string(), profile);
    });
  }
  static void TearDownTestSuite() {
    delete office_;
    delete decoy_;
    if (added_) Unopkg("remove", "vnd.belvano.norvane", profile_);
    delete server_;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void SetUp() override {
    ASSERT_TRUE(added_) << "unopkg add failed";
    office_->CloseAll();
  }

  // The answers the next norvane process plays: log in, then steps.
  void Answers(const std::string& steps) {
    std::ofstream(root_ / "answers.txt")
        << "domain " << server_->domain() << "\nuser " << server_->user() << "\npassword "
        << server_->password() << "\nlogin\n"
        << steps;
  }
  // Dispatches command from the window of doc, as its menu entry or toolbar button does.
  void Dispatch(const uno::Reference<frame::XModel>& doc, const char* command) {
    const uno::Reference<frame::XDispatchProvider> frame(doc->getCurrentController()->getFrame(),
                                                         uno::UNO_QUERY_THROW);
    frame::DispatchHelper::create(office_->link()->Context())
        ->executeDispatch(frame, ToOUString(command), "_self", 0, {});
  }
  // Waits (bounded) until done() holds; the office may refuse a look while it is loading.
  static bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
      try {
        if (done()) return true;
      } catch (const uno::Exception&) {
        // Asked again on the next round.
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  static fs::path root_;
  static std::string profile_;
  static bool added_;
  static tavrel::ScratchServer* server_;
  static TestOffice* office_;
  static TestOffice* decoy_;
};
fs::path OfficeExtension::root_;
std::string OfficeExtension::profile_;
bool OfficeExtension::added_ = false;
tavrel::ScratchServer* OfficeExtension::server_ = nullptr;
TestOffice* OfficeExtension::office_ = nullptr;
TestOffice* OfficeExtension::decoy_ = nullptr;

// The office's configuration entry at nodepath/name, as text.
std::string Configured(const uno::Reference<uno::XComponentContext>& context, const char* nodepath,
                       const char* name) {
  beans::PropertyValue path;
  path.Name = "nodepath";
  path.Value <<= OUString::createFromAscii(nodepath);
  const uno::Any arg(path);
  const uno::Reference<container::XNameAccess> node(
      configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
          "com.sun.star.configuration.ConfigurationAccess", uno::Sequence<uno::Any>(&arg, 1)),
      uno::UNO_QUERY_THROW);
  OUString value;
  node->getByName(OUString::createFromAscii(name)) >>= value;
  return ToUtf8(value);
}

TEST_F(OfficeExtension, MenuEntriesAndTheAcceptorAreInTheOfficeConfiguration) {
  const auto context = office_->link()->Context();
  const std::string items =
      "/org.openoffice.Office.Addons/AddonUI/OfficeMenuBarMerging/vnd.belvano.norvane/N1/"
      "MenuItems/";
  std::vector<std::pair<std::string, std::string>> found;
  for (const char* item : {"M1", "M2"})
    found.emplace_back(Configured(context, (items + item).c_str(), "URL"),
                       Configured(context, (items + item).c_str(), "Title"));
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"vnd.belvano.norvane:Open", "Open from Tavrel Server..."},
                       {"vnd.belvano.norvane:Save", "Save to Tavrel Server..."}}));
  // What makes an office accept the norvane tool's default connection from its start.
  EXPECT_EQ(Configured(context, "/org.openoffice.Setup/Office", "ooSetupConnectionURL"),
            "pipe,name=norvane;urp;StarOffice.ComponentContext");
}

TEST_F(OfficeExtension, OpenFromACalcWindowPutsTheWorkbookInThatOffice) {
  std::ofstream(server_->store() / "budget.xml")
      << "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\">"
         "<Table><Row><Cell><Data ss:Type=\"String\">from the server</Data></Cell></Row>"
         "</Table></Worksheet></Workbook>";
  Answers("open budget.xml\n");
  const auto calc = office_->NewDocument("scalc");
  Dispatch(calc, "vnd.belvano.norvane:Open");
  const fs::path local = root_ / "Ledra" / "work" / "budget.xml";
  std::string cell;
  EXPECT_TRUE(Eventually([&] {
    const auto book = office_->Find(local);
    return book.is() && !(cell = TestOffice::CellA1(book)).empty();
  })) << "the workbook did not arrive in the office";
  EXPECT_EQ(cell, "from the server");
  EXPECT_FALSE(decoy_->Find(local).is()) << "the workbook went to the office on the shared pipe";
}

TEST_F(OfficeExtension, SaveFromAWriterWindowStoresItsDocument) {
  Answers("save note.rtf\n");
  const auto other = office_->NewDocument("swriter");
  TestOffice::SetWriterText(other, "not this one");
  const auto writer = office_->NewDocument("swriter");
  TestOffice::SetWriterText(writer, "Norvane was here");
  Dispatch(other, "vnd.belvano.norvane:Save");  // the window the command came from counts
  const fs::path stored = server_->store() / "note.rtf";
  ASSERT_TRUE(Eventually([&] { return fs::exists(stored) && fs::file_size(stored) > 0; }))
      << "nothing arrived on the server";
  const std::string text = test_support::ReadStreamFile(stored);
  EXPECT_NE(text.find("not this one"), std::string::npos) << text;
  EXPECT_EQ(text.find("Norvane was here"), std::string::npos);
}

}  // namespace
}  // namespace norvane::testing
