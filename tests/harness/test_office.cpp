/*
 * Runs a headless office process for tests and talks to it over a UNO connection, a pipe by
 * default, named after the test process id. The constructor makes a temporary folder for a fresh
 * user profile, lets the caller prepare that profile, starts the office in its own process group
 * and waits up to 120 seconds for the link. Kill, Stop and Resume signal that whole group, and
 * stopped_ tells the destructor not to ask a frozen office to terminate. The remaining helpers
 * create, find, read and change documents through the link; each requires a running office and
 * throws a UNO exception when the document lacks the interface it needs.
 */
#include "harness/test_office.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

#include "hosts/libreoffice/office_document.h"
#include "hosts/libreoffice/uno_strings.h"

namespace norvane::testing {
namespace fs = std::filesystem;
using namespace css;
using lo::ToOUString;
using lo::ToUtf8;
using rtl::OUString;

TestOffice::TestOffice(const std::function<void(const std::string&)>& prepare,
                       std::string connection)
    : connection_(std::move(connection)) {
  std::string pattern = fs::temp_directory_path() / "norvane-office-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  // One pipe per test process, so test binaries running side by side do not connect to each
  // other's office.
  if (connection_.empty()) connection_ = "pipe,name=norvane-test-" + std::to_string(::getpid());
  if (OfficeProgram().empty()) throw std::runtime_error("no office installed");
  const std::string profile = "file://" + (folder_ / "profile").string();
  // The hook gets the profile as a file URL before the office starts, so anything it writes there
  // is in place at first launch.
  if (prepare) prepare(profile);
  // Its own session and so process group: Kill() reaches soffice.bin behind the launcher too.
  try {
    pid_ = StartOfficeProcess({"--headless", "--invisible", "--nodefault", "--norestore",
                               "--nologo", "--nolockcheck", "-env:UserInstallation=" + profile,
                               "--accept=" + connection_ + ";urp;StarOffice.ComponentContext"});
    // A HostError from either step leaves a process that may be half started; it is killed before
    // the error is rethrown as std::runtime_error.
    link_ = AwaitOffice(connection_, pid_, std::chrono::seconds(120));
  } catch (const HostError& e) {
    Kill();
    throw std::runtime_error(std::string("the test office: ") + e.what());
  }
}

TestOffice::~TestOffice() {
  // A stopped office cannot answer terminate(), so that call is skipped and the kill below does
  // the work.
  if (link_ && !stopped_) {
    try {
      link_->Desktop()->terminate();
    } catch (...) {
      // A dead or refusing office is killed below.
    }
    // terminate() returns before the process is gone; give it a moment to leave by itself.
    for (int i = 0; i < 50 && pid_ > 0; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_)
        pid_ = -1;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The link is dropped before the kill, so the connection is not left pointing at a process that
  // is being killed.
  link_.reset();
  Kill();
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void TestOffice::Kill() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void TestOffice::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGSTOP);
  stopped_ = true;
}

void TestOffice::Resume() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGCONT);
  stopped_ = false;
}

void TestOffice::CloseAll() {
  const uno::Reference<container::XEnumeration> all =
      link_->Desktop()->getComponents()->createEnumeration();
  // The closeable components are collected first and closed afterwards, so the enumeration is not
  // walked while its documents go away.
  std::vector<uno::Reference<util::XCloseable>> docs;
  while (all->hasMoreElements()) {
    const uno::Reference<util::XCloseable> c(all->nextElement(), uno::UNO_QUERY);
    if (c.is()) docs.push_back(c);
  }
  for (auto& c : docs) {
    try {
      // true hands ownership to whoever vetoes the close, so a refusal throws and is tolerated
      // here.
      c->close(true);
    } catch (const uno::Exception&) {
      // Still in use (a norvane process of an earlier case may be finishing with it): closed by
      // the office once it is free, as close(true) hands it that duty.
    }
  }
}

uno::Reference<frame::XModel> TestOffice::NewDocument(const char* factory) {
  const uno::Reference<frame::XComponentLoader> loader(link_->Desktop(), uno::UNO_QUERY_THROW);
  // "_blank" opens the new document in a new frame; for example, a factory of "swriter" gives the
  // URL "private:factory/swriter". UNO_QUERY_THROW throws when the component is not a model.
  return uno::Reference<frame::XModel>(
      loader->loadComponentFromURL(ToOUString(std::string("private:factory/") + factory), "_blank",
                                   0, {}),
      uno::UNO_QUERY_THROW);
}

std::string TestOffice::WriterText(const uno::Reference<frame::XModel>& doc) {
  const uno::Reference<text::XTextDocument> text(doc, uno::UNO_QUERY_THROW);
  return ToUtf8(text->getText()->getString());
}

void TestOffice::SetWriterText(const uno::Reference<frame::XModel>& doc, const std::string& utf8) {
  const uno::Reference<text::XTextDocument> text(doc, uno::UNO_QUERY_THROW);
  text->getText()->setString(ToOUString(utf8));
}

namespace {
// Column 0, row 0 of the sheet at index 0: the top-left cell of the first sheet, whatever that
// sheet is named.
uno::Reference<table::XCell> A1(const uno::Reference<frame::XModel>& doc) {
  const uno::Reference<sheet::XSpreadsheetDocument> book(doc, uno::UNO_QUERY_THROW);
  const uno::Reference<container::XIndexAccess> sheets(book->getSheets(), uno::UNO_QUERY_THROW);
  const uno::Reference<sheet::XSpreadsheet> first(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
  return first->getCellByPosition(0, 0);
}
}  // namespace

std::string TestOffice::CellA1(const uno::Reference<frame::XModel>& doc) {
  // The cell is read as text, so a number or formula result comes back as its displayed string.
  const uno::Reference<text::XText> text(A1(doc), uno::UNO_QUERY_THROW);
  return ToUtf8(text->getString());
}

void TestOffice::SetCellA1(const uno::Reference<frame::XModel>& doc, const std::string& utf8) {
  const uno::Reference<text::XText> text(A1(doc), uno::UNO_QUERY_THROW);
  text->setString(ToOUString(utf8));
}

int TestOffice::SlideCount(const uno::Reference<frame::XModel>& doc) {
  const uno::Reference<drawing::XDrawPagesSupplier> pages(doc, uno::UNO_QUERY_THROW);
  return pages->getDrawPages()->getCount();
}

void TestOffice::AddSlides(const uno::Reference<frame::XModel>& doc, int count) {
  const uno::Reference<drawing::XDrawPagesSupplier> pages(doc, uno::UNO_QUERY_THROW);
  // Each call inserts one new page, so a count of 0 or less adds none.
  for (int i = 0; i < count; ++i) pages->getDrawPages()->insertNewByIndex(0);
}

uno::Reference<frame::XModel> TestOffice::Current() const {
  // Plain UNO_QUERY: the result is an empty reference when nothing is current or the current
  // component is not a model, and callers must check it.
  return uno::Reference<frame::XModel>(link_->Desktop()->getCurrentComponent(), uno::UNO_QUERY);
}

uno::Reference<frame::XModel> TestOffice::Find(const fs::path& path) const {
  // The path is turned into the same URL form getURL() reports, so the plain string comparison
  // below can match.
  const OUString url = lo::UrlFromPath(path.string());
  const uno::Reference<container::XEnumeration> all =
      link_->Desktop()->getComponents()->createEnumeration();
  while (all->hasMoreElements()) {
    const uno::Reference<frame::XModel> m(all->nextElement(), uno::UNO_QUERY);
    // Only the first loaded model with exactly that URL is returned.
    if (m.is() && m->getURL() == url) return m;
  }
  // A null reference means no open document has that path.
  return nullptr;
}

}  // namespace norvane::testing
