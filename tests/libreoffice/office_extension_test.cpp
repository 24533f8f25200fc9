// norvane.oxt in a real office: added with unopkg, its menu entries in the office's
// configuration, and each command running the norvane tool (played by NORVANE_ANSWERS, or a
// shell script standing in for it) for the type of the window it was dispatched from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/DispatchResultState.hpp>
#include <com/sun/star/frame/FeatureStateEvent.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XDispatchResultListener.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XNotifyingDispatch.hpp>
#include <com/sun/star/frame/XStatusListener.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/URLTransformer.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <rtl/ref.hxx>
#include <thread>

#include "harness/scratch_server.h"
#include "harness/test_office.h"
#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/office_document.h"
#include "hosts/libreoffice/uno_strings.h"
#include "platform/office_pipe.h"
#include "tests/common/command_runner.h"
#include "tests/common/foreign_socket.h"

namespace norvane::testing {
namespace {
namespace fs = std::filesystem;
using namespace css;
using lo::ToOUString;
using lo::ToUtf8;
using rtl::OUString;

// The build folder, from the test's CTest environment; empty when run without it.
fs::path BuildDir() {
  // An empty path stands for "not run through ctest"; SetUpTestSuite asserts against it, and every
  // built artefact (the package, the cli program) is found under this folder.
  const char* dir = std::getenv("NORVANE_TEST_BINARY_DIR");
  return dir ? fs::path(dir) : fs::path();
}

// Runs unopkg VERB ARGS for all users when root (unopkg refuses per-user packages to root),
// else into the given profile; true when it succeeded.
bool Unopkg(const std::string& verb, const std::string& what, const std::string& profile) {
  // Only the --shared switch depends on root: the profile is passed in both cases, so root
  // installs for all users of that office and a normal user into the test profile.
  const bool root = ::geteuid() == 0;
  const std::string line = "unopkg " + verb + (root ? " --shared" : "") +
                           " -env:UserInstallation=" + test_support::ShellQuoted(profile) + " " +
                           test_support::ShellQuoted(what) + " >/dev/null 2>&1";
  // Output is discarded, so a failure shows only as false. The verb is not quoted, which lets "add
  // --force" reach unopkg as two words.
  return std::system(line.c_str()) == 0;
}

// Suite-wide fixture: one scratch server, one settings file and two offices are made once in
// SetUpTestSuite and shared through the static members by every test. The decoy is started first
// so that it holds pipe,name=norvane before the office with the extension starts; each test's
// SetUp then waits out any earlier norvane, closes documents, clears marker files and points the
// program back at the built norvane.
class OfficeExtension : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A failed assertion only returns from SetUpTestSuite, leaving added_ false, so SetUp then
    // fails each test with "unopkg add failed".
    ASSERT_FALSE(BuildDir().empty()) << "run through ctest: NORVANE_TEST_BINARY_DIR is not set";
    // mkdtemp rewrites the XXXXXX in place, so it needs this mutable std::string rather than the
    // path.
    std::string pattern = fs::temp_directory_path() / "norvane-extension-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Raw pointer, deleted in TearDownTestSuite after both offices.
    server_ = new tavrel::ScratchServer();
    fs::create_directories(server_->store() / "archive");  // login needs a listed entry
    // Same layout as the command tests use: the Norvane InstallPath, then one section per add-in,
    // each with a work folder; Ledra's work folder is where a Calc open lands.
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
    // The program the office runs: a link to the built norvane, or a script in its place.
    fs::create_directories(root_ / "bin");
    // NORVANE_PROGRAM names this path, not the build output, so SetUp can re-link it and Stub can
    // replace it without touching the built norvane.
    program_ = root_ / "bin" / "norvane";
    ::setenv("NORVANE_PROGRAM", program_.c_str(), 1);
    ::setenv("no_proxy", "*", 1);
    // Another office of the same user, started first, holds the per-user pipe the extension's
    // configuration asks for: the commands must still call back into the office they came from.
    decoy_ = new TestOffice({}, "pipe,name=norvane");
    // prepare runs before soffice starts, with the profile's file URL; it keeps the URL for the
    // removal at the end and adds the package into that profile.
    office_ = new TestOffice([](const std::string& profile) {
      profile_ = profile;
      added_ = Unopkg("add --force", (BuildDir() / "norvane.oxt").string(), profile);
    });
  }
  // The offices are ended first; the package is removed only if it went in, and with the same
  // profile it was added to.
  static void TearDownTestSuite() {
    delete office_;
    delete decoy_;
    if (added_) Unopkg("remove", "vnd.belvano.norvane", profile_);
    delete server_;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Each test begins from the real program and without the marker files a script of an earlier
  // test may have left.
  void SetUp() override {
    ASSERT_TRUE(added_) << "unopkg add failed";
    // One norvane a office at a time: a command while one runs only raises its dialog.
    ASSERT_TRUE(Eventually([] { return !ProgramRunning(); })) << "norvane of a case before";
    office_->CloseAll();
    std::error_code ignored;
    for (const char* left : {"ran", "args.txt", "runs", "signals", "release", "started"})
      fs::remove(root_ / left, ignored);
    // The error_code form ignores a missing link; create_symlink would otherwise fail on an
    // existing one.
    fs::remove(program_, ignored);
    fs::create_symlink(BuildDir() / "cli" / "norvane", program_);
  }

  // Puts a shell script in place of the norvane program.
  static void Stub(const std::string& body) {
    // Removing program_ removes the symlink itself, not the built norvane it points at; this form
    // throws if removal fails.
    fs::remove(program_);
    // The script first changes into root_, so the relative files it writes (ran, runs, signals,
    // args.txt) are the ones the tests look for under root_.
    std::ofstream(program_) << "#!/bin/sh\ncd " << test_support::ShellQuoted(root_.string()) << "\n"
                            << body << "\n";
    // owner_all sets read, write and execute for the owner and clears every other permission bit.
    fs::permissions(program_, fs::perms::owner_all);
  }
  // True while a process runs the program (its first argument is the program's path).
  static bool ProgramRunning() {
    // /proc/<pid>/cmdline holds the arguments separated by NUL bytes; matching the program path
    // followed by a NUL at the very start means the exact path is the first argument.
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string cmdline = test_support::ReadStreamFile(entry.path() / "cmdline");
      const std::string run = program_.string() + '\0';
      // The second form catches a stub started through the shell, whose command line begins with
      // /bin/sh and then the script's path.
      if (cmdline.rfind(run, 0) == 0 || cmdline.rfind(std::string("/bin/sh") + '\0' + run, 0) == 0)
        return true;
    }
    return false;
  }

  // The answers the next norvane process plays: log in, then steps.
  void Answers(const std::string& steps) {
    // Rewritten whole on each call; the login steps always come first, then the given steps, each
    // expected to end with a newline.
    std::ofstream(root_ / "answers.txt")
        << "domain " << server_->domain() << "\nuser " << server_->user() << "\npassword "
        << server_->password() << "\nlogin\n"
        << steps;
  }
  // Dispatches command from the window of doc, as its menu entry or toolbar button does.
  void Dispatch(const uno::Reference<frame::XModel>& doc, const char* command) {
    // The frame of the document's current controller is the window; dispatching with target
    // "_self" there makes the command come from that window, which the Save test checks by
    // dispatching from a window that is not the newest.
    const uno::Reference<frame::XDispatchProvider> frame(doc->getCurrentController()->getFrame(),
                                                         uno::UNO_QUERY_THROW);
    // No flags and no arguments; the dispatch's result is not looked at here, so tests wait for
    // its effects instead.
    frame::DispatchHelper::create(office_->link()->Context())
        ->executeDispatch(frame, ToOUString(command), "_self", 0, {});
  }
  // Waits (bounded) until done() holds; the office may refuse a look while it is loading.
  static bool Eventually(const std::function<bool()>& done) {
    // 600 rounds of 100 ms bound the wait to about a minute plus the time done() itself takes.
    for (int i = 0; i < 600; ++i) {
      // Only UNO exceptions count as "not yet"; any other exception leaves Eventually and fails
      // the test.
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
  static fs::path program_;
  static std::string profile_;
  // Starts false so that a suite whose set-up never reached the office fails in SetUp rather than
  // using a missing package.
  static bool added_;
  static tavrel::ScratchServer* server_;
  static TestOffice* office_;
  static TestOffice* decoy_;
};
fs::path OfficeExtension::root_;
fs::path OfficeExtension::program_;
std::string OfficeExtension::profile_;
bool OfficeExtension::added_ = false;
tavrel::ScratchServer* OfficeExtension::server_ = nullptr;
TestOffice* OfficeExtension::office_ = nullptr;
TestOffice* OfficeExtension::decoy_ = nullptr;

// The office's configuration node at nodepath.
uno::Reference<container::XNameAccess> Node(const uno::Reference<uno::XComponentContext>& context,
                                            const char* nodepath) {
  // The path is handed as one named "nodepath" argument; ConfigurationAccess gives a read-only
  // view of that node.
  beans::PropertyValue path;
  path.Name = "nodepath";
  path.Value <<= OUString::createFromAscii(nodepath);
  const uno::Any arg(path);
  // UNO_QUERY_THROW makes a missing node or one without XNameAccess an exception rather than a
  // null reference.
  return uno::Reference<container::XNameAccess>(
      configuration::theDefaultProvider::get(context)->createInstanceWithArguments(
          "com.sun.star.configuration.ConfigurationAccess", uno::Sequence<uno::Any>(&arg, 1)),
      uno::UNO_QUERY_THROW);
}

// The office's configuration entry at nodepath/name, as text.
std::string Configured(const uno::Reference<uno::XComponentContext>& context, const char* nodepath,
                       const char* name) {
  // When the entry is not a string the extraction fails and value stays empty, so the result is
  // "".
  OUString value;
  Node(context, nodepath)->getByName(OUString::createFromAscii(name)) >>= value;
  return ToUtf8(value);
}

TEST_F(OfficeExtension, MenuEntriesToolbarAndAcceptorAreInTheOfficeConfiguration) {
  const auto context = office_->link()->Context();
  // Menu items sit under the merge point N1 of the extension's node; M1 and M2 are read in that
  // order and compared as ordered pairs.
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
  // The toolbar: docked at the top on a row of its own, named after what it serves.
  for (const char* program : {"Writer", "Calc", "Impress"}) {
    // One window-state node per program, e.g.
    // /org.openoffice.Office.UI.CalcWindowState/UIElements/States.
    const std::string states =
        std::string("/org.openoffice.Office.UI.") + program + "WindowState/UIElements/States";
    const uno::Reference<container::XNameAccess> toolbar(
        Node(context, states.c_str())
            ->getByName("private:resource/toolbar/addon_vnd.belvano.norvane.toolbar"),
        uno::UNO_QUERY_THROW);
    OUString name, position;
    bool docked = false;
    toolbar->getByName("UIName") >>= name;
    toolbar->getByName("DockPos") >>= position;
    toolbar->getByName("Docked") >>= docked;
    EXPECT_EQ(ToUtf8(name), "Tavrel Server") << program;
    // DockPos is stored as text: column 0, row 2.
    EXPECT_EQ(ToUtf8(position), "0,2") << program;
    EXPECT_TRUE(docked) << program;
  }
  // What makes an office accept the norvane tool's default connection from its start.
  EXPECT_EQ(Configured(context, "/org.openoffice.Setup/Office", "ooSetupConnectionURL"),
            "pipe,name=norvane;urp;StarOffice.ComponentContext");
}

TEST_F(OfficeExtension, OpenFromACalcWindowPutsTheWorkbookInThatOffice) {
  // A one-cell SpreadsheetML workbook; its A1 text is what must appear in the Calc document that
  // arrives.
  std::ofstream(server_->store() / "budget.xml")
      << "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\">"
         "<Table><Row><Cell><Data ss:Type=\"String\">from the server</Data></Cell></Row>"
         "</Table></Worksheet></Workbook>";
  Answers("open budget.xml\n");
  const auto calc = office_->NewDocument("scalc");
  Dispatch(calc, "vnd.belvano.norvane:Open");
  // Calc documents are fetched into Ledra's work folder.
  const fs::path local = root_ / "Ledra" / "work" / "budget.xml";
  std::string cell;
  EXPECT_TRUE(Eventually([&] {
    const auto book = office_->Find(local);
    // cell is assigned inside the condition, so the value checked after the wait is the one last
    // read from the workbook.
    return book.is() && !(cell = TestOffice::CellA1(book)).empty();
  })) << "the workbook did not arrive in the office";
  EXPECT_EQ(cell, "from the server");
  // The decoy holds the pipe the extension's configuration names; the workbook must not have gone
  // there.
  EXPECT_FALSE(decoy_->Find(local).is()) << "the workbook went to the office on the shared pipe";
}

TEST_F(OfficeExtension, SaveFromAWriterWindowStoresItsDocument) {
  Answers("save note.rtf\n");
  // Two Writer documents; the second is made last, yet the command is dispatched from the first.
  const auto other = office_->NewDocument("swriter");
  TestOffice::SetWriterText(other, "not this one");
  const auto writer = office_->NewDocument("swriter");
  TestOffice::SetWriterText(writer, "Norvane was here");
  Dispatch(other, "vnd.belvano.norvane:Save");  // the window the command came from counts
  const fs::path stored = server_->store() / "note.rtf";
  // A non-zero size, not mere existence, so the test does not read a file the server has only
  // begun to write.
  ASSERT_TRUE(Eventually([&] { return fs::exists(stored) && fs::file_size(stored) > 0; }))
      << "nothing arrived on the server";
  const std::string text = test_support::ReadStreamFile(stored);
  EXPECT_NE(text.find("not this one"), std::string::npos) << text;
  EXPECT_EQ(text.find("Norvane was here"), std::string::npos);
}

// What a command reports: its enabled states, and the result of a dispatch.
class Recorder
    : public cppu::WeakImplHelper2<frame::XStatusListener, frame::XDispatchResultListener> {
 public:
  // Status events may arrive on office threads while the test reads, hence the mutex in every
  // member; each event appends, so back() is the latest state.
  void SAL_CALL statusChanged(const frame::FeatureStateEvent& event) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    enabled_.push_back(event.IsEnabled);
  }
  // A Result that is not a string leaves the message empty; finished_ tells the waiting test that
  // this dispatch is over.
  void SAL_CALL dispatchFinished(const frame::DispatchResultEvent& event) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    state_ = event.State;
    OUString text;
    event.Result >>= text;
    message_ = ToUtf8(text);
    finished_ = true;
  }
  void SAL_CALL disposing(const lang::EventObject&) override {}

  std::vector<bool> Enabled() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
  }
  bool Finished() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
  }
  // The result's state and message, and ready for the next dispatch.
  std::pair<sal_Int16, std::string> Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = false;
    return {state_, message_};
  }

 private:
  std::mutex mutex_;
  std::vector<bool> enabled_;
  bool finished_ = false;
  // -1 until a dispatch has finished.
  sal_Int16 state_ = -1;
  std::string message_;
};

// The command's dispatch object for the window of doc, as its menu entry gets it.
std::pair<uno::Reference<frame::XNotifyingDispatch>, util::URL> CommandOf(
    const uno::Reference<uno::XComponentContext>& context, const uno::Reference<frame::XModel>& doc,
    const char* command) {
  util::URL url;
  url.Complete = OUString::createFromAscii(command);
  // parseStrict fills the URL's parts from Complete, which queryDispatch needs.
  util::URLTransformer::create(context)->parseStrict(url);
  const uno::Reference<frame::XDispatchProvider> frame(doc->getCurrentController()->getFrame(),
                                                       uno::UNO_QUERY_THROW);
  // UNO_QUERY_THROW turns a window without a dispatch for the command, or one that cannot notify,
  // into an exception.
  return {uno::Reference<frame::XNotifyingDispatch>(frame->queryDispatch(url, "_self", 0),
                                                    uno::UNO_QUERY_THROW),
          url};
}

// The process id of the soffice.bin started with profile.
int OfficeProcess(const std::string& profile) {
  // NULs become spaces so the profile argument can be searched; the last argument also ends with a
  // space, so the trailing space in the search keeps one profile from matching a longer one that
  // begins with it.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string cmdline = test_support::ReadStreamFile(entry.path() / "cmdline");
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    // comm is the executable's name with a newline; only soffice.bin counts, not the soffice
    // script that starts it.
    if (test_support::ReadStreamFile(entry.path() / "comm") == "soffice.bin\n" &&
        cmdline.find("-env:UserInstallation=" + profile + " ") != std::string::npos)
      return std::stoi(entry.path().filename().string());
  }
  // -1 when no such process is running.
  return -1;
}

TEST_F(OfficeExtension, AMissingProgramIsToldInTheOfficeAndItsCommandsShowDisabled) {
  // The link SetUp made is gone, so the path NORVANE_PROGRAM names does not exist.
  fs::remove(program_);
  const auto writer = office_->NewDocument("swriter");
  const auto [dispatch, url] =
      CommandOf(office_->link()->Context(), writer, "vnd.belvano.norvane:Open");
  const rtl::Reference<Recorder> recorder = new Recorder;
  dispatch->addStatusListener(recorder.get(), url);
  // At least one status event must arrive; its latest value must show the command disabled.
  ASSERT_TRUE(Eventually([&] { return !recorder->Enabled().empty(); }));
  EXPECT_FALSE(recorder->Enabled().back());

  dispatch->dispatchWithNotification(url, {}, recorder.get());
  ASSERT_TRUE(Eventually([&] { return recorder->Finished(); }));
  const auto [state, message] = recorder->Take();
  EXPECT_EQ(state, frame::DispatchResultState::FAILURE);
  EXPECT_EQ(message, "The Norvane program " + program_.string() +
                         " is missing. Install the norvane package again (or set "
                         "NORVANE_PROGRAM to where norvane is), then restart LibreOffice.");
  // The office lives on, and once the program is back the command runs and shows enabled.
  EXPECT_TRUE(office_->NewDocument("swriter").is());
  // The stub records its arguments, which show what the extension passes: the host and the type of
  // the Writer window.
  Stub("echo \"$@\" > ran");
  dispatch->dispatchWithNotification(url, {}, recorder.get());
  ASSERT_TRUE(Eventually([&] { return recorder->Finished(); }));
  EXPECT_EQ(recorder->Take().first, frame::DispatchResultState::SUCCESS);
  // The latest status after the program is back shows the command enabled again.
  EXPECT_TRUE(recorder->Enabled().back());
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "ran"); }));
  EXPECT_EQ(test_support::ReadStreamFile(root_ / "ran"), "open --host libreoffice --type 100\n");
  // Removed while recorder is still alive.
  dispatch->removeStatusListener(recorder.get(), url);
}

TEST_F(OfficeExtension, ASecondCommandWhileNorvaneRunsRaisesItInsteadOfStartingAnother) {
  // The script logs its start, logs each SIGUSR1 it receives, and waits until a release file
  // exists.
  Stub(
      "echo started >> runs\ntrap 'echo raised >> signals' USR1\n"
      "while [ ! -e release ]; do sleep 0.1; done\nrm -f release");
  const auto calc = office_->NewDocument("scalc");
  Dispatch(calc, "vnd.belvano.norvane:Open");
  // The first command is running before the second is sent.
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "runs"); }));
  Dispatch(calc, "vnd.belvano.norvane:Save");
  // The second command shows up as a signal to the running script.
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "signals"); }));
  // Creating release ends the script's loop; the script deletes it again before exiting.
  std::ofstream(root_ / "release") << "";
  ASSERT_TRUE(Eventually([] { return !ProgramRunning(); }));
  // One start and one signal: the second command did not start a second program.
  EXPECT_EQ(test_support::ReadStreamFile(root_ / "runs"), "started\n");
  EXPECT_EQ(test_support::ReadStreamFile(root_ / "signals"), "raised\n");
  fs::remove(root_ / "runs");
  fs::remove(root_ / "signals");
}

TEST_F(OfficeExtension, SaveOfAServerDocumentStoresItBackAndItsCopyGoesWithIt) {
  // Writing to a temporary file and renaming it means args.txt appears only once it is complete.
  Stub("printf '%s\\n' \"$@\" > args.tmp && mv args.tmp args.txt");
  const fs::path work = root_ / "served";
  // A copy with a record of the same name under .tavrel-origin is what marks it as a server
  // document here.
  fs::create_directories(work / ".tavrel-origin");
  // The accented name checks that a non-ASCII path reaches norvane unchanged as an argument.
  const fs::path copy = work / "Rapport \xC3\xA9t\xC3\xA9.rtf";
  const std::string original = "{\\rtf1\\ansi as fetched\\par}";
  std::ofstream(copy, std::ios::binary) << original;
  std::ofstream(work / ".tavrel-origin" / copy.filename()) << "record";
  const auto doc = lo::Load(*office_->link(), lo::Kind::kText, copy.string(), false);
  TestOffice::SetWriterText(doc, "edited");

  // Save on a server document goes to norvane instead: one argument per line, with --store-back
  // and the type word.
  Dispatch(doc, ".uno:Save");  // as Ctrl+S, the Save button and File > Save do
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "args.txt"); }));
  EXPECT_EQ(
      test_support::ReadStreamFile(root_ / "args.txt"),
      "save\n--store-back\n--host\nlibreoffice\n--type\nword\n--document\n" + copy.string() + "\n");
  // The file on disk is untouched and the document stays modified, since the office did not store
  // it.
  EXPECT_EQ(test_support::ReadStreamFile(copy), original) << "the office saved the copy itself";
  EXPECT_TRUE(uno::Reference<util::XModifiable>(doc, uno::UNO_QUERY_THROW)->isModified());

  // The office closes it once that norvane is done: the work copy and its record go.
  ASSERT_TRUE(Eventually([] { return !ProgramRunning(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the extension reaps it
  // close(true) forces the close even though the document is still modified.
  uno::Reference<util::XCloseable>(doc, uno::UNO_QUERY_THROW)->close(true);
  EXPECT_TRUE(Eventually(
      [&] { return !fs::exists(copy) && !fs::exists(work / ".tavrel-origin" / copy.filename()); }));
}

TEST_F(OfficeExtension, ACopyBeingStoredBackStaysWhenItsDocumentCloses) {
  // This script never finishes on its own, so the store-back is still in progress when the
  // document closes.
  Stub("touch started\nwhile [ ! -e release ]; do sleep 0.1; done\nrm -f release");
  const fs::path work = root_ / "in-flight";
  fs::create_directories(work / ".tavrel-origin");
  const fs::path copy = work / "memo.rtf";
  std::ofstream(copy, std::ios::binary) << "{\\rtf1\\ansi memo\\par}";
  std::ofstream(work / ".tavrel-origin" / "memo.rtf") << "record";
  const auto doc = lo::Load(*office_->link(), lo::Kind::kText, copy.string(), false);
  Dispatch(doc, ".uno:Save");
  ASSERT_TRUE(Eventually([&] { return fs::exists(root_ / "started"); }));
  uno::Reference<util::XCloseable>(doc, uno::UNO_QUERY_THROW)->close(true);
  // While the store-back runs, closing the document must leave both the copy and its record.
  EXPECT_TRUE(fs::exists(copy)) << "removed while norvane was storing it back";
  EXPECT_TRUE(fs::exists(work / ".tavrel-origin" / "memo.rtf"));
  // Releases the script so the next test's SetUp does not wait on it.
  std::ofstream(root_ / "release") << "";
  fs::remove(root_ / "started");
}

TEST_F(OfficeExtension, TheOfficesOwnSaveAsDetachesTheDocumentFromTheServer) {
  Stub("printf '%s\\n' \"$@\" > args.txt");
  const fs::path work = root_ / "detached";
  fs::create_directories(work / ".tavrel-origin");
  const fs::path copy = work / "plan.odt";
  const auto made = office_->NewDocument("swriter");
  TestOffice::SetWriterText(made, "plan");
  // Name, handle, value and a default state; writer8 is the ODF text filter, used for both stores.
  const beans::PropertyValue odt[] = {{"FilterName", 0, uno::Any(OUString("writer8")), {}}};
  // storeToURL writes the file without the document taking that location, so the document closed
  // next is not tied to the copy.
  uno::Reference<frame::XStorable>(made, uno::UNO_QUERY_THROW)
      ->storeToURL(lo::UrlFromPath(copy.string()), uno::Sequence<beans::PropertyValue>(odt, 1));
  uno::Reference<util::XCloseable>(made, uno::UNO_QUERY_THROW)->close(true);
  std::ofstream(work / ".tavrel-origin" / "plan.odt") << "record";
  // Loaded from the work folder with its record, the document counts as a server document.
  const auto doc = lo::Load(*office_->link(), lo::Kind::kText, copy.string(), false);

  // A save-as to a place outside the work folder is what detaches it.
  const fs::path mine = root_ / "mine.odt";
  uno::Reference<frame::XStorable>(doc, uno::UNO_QUERY_THROW)
      ->storeAsURL(lo::UrlFromPath(mine.string()), uno::Sequence<beans::PropertyValue>(odt, 1));
  EXPECT_TRUE(Eventually([&] {
    return !fs::exists(copy) && !fs::exists(work / ".tavrel-origin" / "plan.odt");
  })) << "the server document's copy and record stayed";
  // Now a document of its own: Save is the office's.
  TestOffice::SetWriterText(doc, "mine now");
  Dispatch(doc, ".uno:Save");
  // The office's own Save clears the modified flag; no args.txt shows norvane was not run.
  EXPECT_TRUE(Eventually(
      [&] { return !uno::Reference<util::XModifiable>(doc, uno::UNO_QUERY_THROW)->isModified(); }));
  EXPECT_FALSE(fs::exists(root_ / "args.txt")) << "norvane stored a detached document";
  EXPECT_TRUE(fs::exists(mine));
}

TEST_F(OfficeExtension, AnAcceptorPipeOfAnotherAccountIsRefusedAndTriedAgainLater) {
  // As root, Unopkg installed the package with --shared, so this second office, whose prepare only
  // records its profile, also carries the commands.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  // An office of its own, whose acceptor nothing has asked for yet.
  std::string profile;
  TestOffice other([&](const std::string& url) { profile = url; },
                   "pipe,name=norvane-extension-other-" + std::to_string(::getpid()));
  // profile is the file URL passed to prepare, the same text that follows -env:UserInstallation=
  // on soffice.bin's command line.
  const int office_pid = OfficeProcess(profile);
  ASSERT_GT(office_pid, 0);
  Stub("echo \"$@\" > ran");
  const auto writer = other.NewDocument("swriter");
  const auto [dispatch, url] =
      CommandOf(other.link()->Context(), writer, "vnd.belvano.norvane:Open");
  const rtl::Reference<Recorder> recorder = new Recorder;
  {
    // The socket holds norvane-<pid of soffice.bin>, the office's acceptor name, before the
    // office's first command asks for it; it lives until the block ends.
    const test_support::ForeignSocket socket(
        OfficePipePath("norvane-" + std::to_string(office_pid)));
    ASSERT_TRUE(socket.made());
    const auto started = std::chrono::steady_clock::now();
    dispatch->dispatchWithNotification(url, {}, recorder.get());
    ASSERT_TRUE(Eventually([&] { return recorder->Finished(); }));
    // The refusal must come within 10 seconds rather than after a long wait on the pipe.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    const auto [state, message] = recorder->Take();
    EXPECT_EQ(state, frame::DispatchResultState::FAILURE);
    // The message must begin with the socket's path and its owner; the stub must not have run.
    EXPECT_EQ(message.rfind("The office connection " + socket.path() +
                                " belongs to nobody (uid 65534), not to you",
                            0),
              0u)
        << message;
    EXPECT_FALSE(fs::exists(root_ / "ran"));
  }
  // The foreign socket is gone now, so this second try can set up the acceptor and run the stub.
  dispatch->dispatchWithNotification(url, {}, recorder.get());
  ASSERT_TRUE(Eventually([&] { return recorder->Finished(); }));
  EXPECT_EQ(recorder->Take().first, frame::DispatchResultState::SUCCESS);
  EXPECT_TRUE(Eventually([&] { return fs::exists(root_ / "ran"); }));
}

}  // namespace
}  // namespace norvane::testing
