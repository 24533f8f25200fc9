// Common set-up of the document exchange scenarios: a scratch Tavrel server on 127.0.0.1, a
// private install folder with the three work folders, the in-memory office programs, and a
// scripted user who logs in, walks into folders and presses the dialog's button.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "automation/tavrel.h"
#include "dialog/context.h"
#include "dialog/open_dialog.h"
#include "documents/session.h"
#include "harness/scratch_server.h"
#include "hosts/memory_office.h"
#include "tests/common/install_fixture.h"

namespace norvane::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class ExchangeTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    WriteSettings("", {"Quenta", "Ledra", "Vistan"});
    for (const char* addin : {"quenta", "ledra", "vistan"})
      fs::create_directories(install_ / addin / "work");
    Session().office.hosts = office_.Factories();
    server_ = std::make_unique<tavrel::ScratchServer>();
    // The login shows the File page only when the root folder lists some entry.
    fs::create_directories(server_->store() / "archive");
  }
  void TearDown() override {
    InstallTest::TearDown();
    server_.reset();
  }
  void ResetState() override { ResetContext(); }

 public:
  fs::path WordWork() const { return install_ / "quenta" / "work"; }
  fs::path BookWork() const { return install_ / "ledra" / "work"; }
  fs::path SlideWork() const { return install_ / "vistan" / "work"; }

 protected:
  // Every path in the server's store, hidden bookkeeping left out.
  std::vector<std::string> StoreContents() const {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(server_->store()))
      if (e.path().filename().string()[0] != '.')
        paths.push_back(fs::relative(e.path(), server_->store()).string());
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // The server's copy of folder/name on disk.
  fs::path Stored(const std::string& folder, const std::string& name) const {
    return folder.empty() ? server_->store() / name : server_->store() / folder / name;
  }

  // Logs in on the Connection page (keeping the password, so that later dialogs restore it).
  void LogIn(OpenDialog& d) {
    d.UrlDomainCombo.text = server_->domain();
    d.UsernameText.text = server_->user();
    d.PasswordText.text = server_->password();
    d.SavePwdCheck.value = 1;
    d.LogInButton_Click();
    ASSERT_TRUE(d.OpenFileFrame.visible)
        << "login failed: " << (ui_.messages.empty() ? "" : ui_.messages.back().text);
  }

  // While the next dialog is shown: log in if needed, walk into each folder by typing its
  // name, then type name and press the button. Messages shown before the button press are
  // dropped; closed_by_click tells whether the press closed the dialog.
  void UserChooses(const std::string& name, const std::vector<std::string>& folders = {}) {
    ui_.on_show_modal = [this, name, folders](OpenDialog& d) {
      if (!d.OpenFileFrame.visible) LogIn(d);
      for (const std::string& folder : folders) {
        d.FilenameText.text = folder;
        d.OpenButton_Click();
      }
      ui_.messages.clear();
      ui_.pointer.clear();
      if (before_click_) before_click_();
      d.FilenameText.text = name;
      d.OpenButton_Click();
      closed_by_click_ = !d.IsLoaded();
    };
  }

  // The add-in's save of a document of type, through the dialog, as name in folders.
  void SaveAs(DocTypeCode type, const std::string& name,
              const std::vector<std::string>& folders = {},
              std::shared_ptr<SpreadsheetApplication> xlapp = nullptr,
              std::shared_ptr<PresentationApplication> pptapp = nullptr) {
    UserChooses(name, folders);
    Tavrel tavrel;
    tavrel.DocType = type;
    tavrel.XMLSaveAs(std::move(xlapp), std::move(pptapp));
  }
  // The add-in's open (declaring type) of name in folders, through the dialog.
  void Open(DocTypeCode type, const std::string& name,
            const std::vector<std::string>& folders = {}) {
    UserChooses(name, folders);
    Tavrel tavrel;
    tavrel.DocType = type;
    tavrel.XMLOpen();
  }

  // The busy pointer was shown around the routine and is back to normal.
  void ExpectPointerRestored() const {
    ASSERT_FALSE(ui_.pointer.empty());
    EXPECT_TRUE(ui_.pointer.front());
    EXPECT_FALSE(ui_.pointer.back());
  }

  MemoryOffice office_;
  std::unique_ptr<tavrel::ScratchServer> server_;
  bool closed_by_click_ = false;
  std::function<void()> before_click_;  // runs just before the user presses the button
};

}  // namespace norvane::testing
