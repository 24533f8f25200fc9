// The office dies, or stops answering, in the middle of an exchange: the user is told, and
// neither the server's copy nor the work folder's copy is lost.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "dialog/context.h"
#include "documents/host_interfaces.h"
#include "harness/test_office.h"
#include "hosts/libreoffice/libreoffice.h"
#include "tests/documents/exchange_test_env.h"

namespace norvane::testing {
namespace {

// Writer as the routines see it, except that something happens to the office just before a
// save-as.
class HitOnSave : public WordDocument {
 public:
  HitOnSave(std::shared_ptr<WordDocument> doc, std::function<void()> hit)
      : doc_(std::move(doc)), hit_(std::move(hit)) {}
  std::string Name() override { return doc_->Name(); }
  std::string Path() override { return doc_->Path(); }
  void SaveAs(const std::string& file, int format) override {
    hit_();
    doc_->SaveAs(file, format);
  }
  void Activate() override { doc_->Activate(); }
  void Close() override { doc_->Close(); }
  void SetTitle(const std::string& title) override { doc_->SetTitle(title); }
  void SetModified(bool modified) override { doc_->SetModified(modified); }

 private:
  std::shared_ptr<WordDocument> doc_;
  std::function<void()> hit_;
};

class HittingWriter : public WordApplication {
 public:
  HittingWriter(std::shared_ptr<WordApplication> app, std::function<void()> hit)
      : app_(std::move(app)), hit_(std::move(hit)) {}
  int DocumentsCount() override { return app_->DocumentsCount(); }
  std::shared_ptr<WordDocument> Document(int index) override { return app_->Document(index); }
  std::shared_ptr<WordDocument> ActiveDocument() override {
    return std::make_shared<HitOnSave>(app_->ActiveDocument(), hit_);
  }
  std::shared_ptr<WordDocument> OpenDocument(const std::string& path, bool read_only) override {
    return app_->OpenDocument(path, read_only);
  }
  void SetVisible(bool visible) override { app_->SetVisible(visible); }

 private:
  std::shared_ptr<WordApplication> app_;
  std::function<void()> hit_;
};

class OfficeCrashTest : public ExchangeTest {
 protected:
  // Saves a first version of a new Writer document as letter.rtf through real, then the
  // edited document again with hit done to the office as the routine asks it to write the file;
  // that save must fail with a message and leave both first-version copies as they were.
  // Returns the message.
  std::string SaveTwiceHittingTheSecond(TestOffice& soffice, const HostFactories& real,
                                        const std::function<void()>& hit) {
    Session().office.hosts = real;
    const auto doc = soffice.NewDocument("swriter");
    TestOffice::SetWriterText(doc, "first version");
    SaveAs(doctype::kWord, "letter.rtf");
    EXPECT_EQ(ui_.messages, std::vector<Shown>{});
    server_copy_ = ReadBytes(Stored("", "letter.rtf"));
    local_copy_ = ReadBytes(WordWork() / "letter.rtf");
    EXPECT_NE(server_copy_.find("first version"), std::string::npos);

    TestOffice::SetWriterText(doc, "second version");
    ui_.answers.push_back(MessageAnswer::kYes);  // overwrite the server copy
    ResetContext();
    SetUserInterface(&ui_);
    Session().office.hosts.word = [&] { return std::make_shared<HittingWriter>(real.word(), hit); };
    SaveAs(doctype::kWord, "letter.rtf", {});
    if (ui_.messages.empty()) return "";
    EXPECT_EQ(ReadBytes(Stored("", "letter.rtf")), server_copy_);
    EXPECT_EQ(ReadBytes(WordWork() / "letter.rtf"), local_copy_);
    return ui_.messages.back().text;
  }

  std::string server_copy_, local_copy_;
};

TEST_F(OfficeCrashTest, AnOfficeKilledMidExchangeLosesNothing) {
  TestOffice soffice;
  const HostFactories real = OfficeFactories(soffice.link());
  const std::string message = SaveTwiceHittingTheSecond(soffice, real, [&] { soffice.Kill(); });
  // In plain words: the office's own text (its source file, the bridge) is detail only.
  EXPECT_EQ(message,
            "The document \"letter.rtf\" was not saved on the Tavrel server: LibreOffice closed "
            "its connection while the document was being saved.");

  // Opening another document with the office gone: fetched into the work folder, then told,
  // and the copy nobody holds is not left behind.
  WriteBytes(Stored("", "memo.rtf"), server_copy_);
  ResetContext();
  SetUserInterface(&ui_);
  Session().office.hosts = real;
  Open(doctype::kWord, "memo.rtf");
  ASSERT_FALSE(ui_.messages.empty());
  const std::string opened = ui_.messages.back().text;
  EXPECT_EQ(opened.rfind("The document \"memo.rtf\" could not be opened: LibreOffice closed its "
                         "connection while ",
                         0),
            0u)
      << opened;
  const std::string work = WordWork().string();
  for (const std::string& internal :
       {std::string("binaryurp"), std::string(".cxx"), std::string("URP"), work})
    EXPECT_EQ(opened.find(internal), std::string::npos) << opened;
  EXPECT_EQ(ReadBytes(Stored("", "memo.rtf")), server_copy_);
  EXPECT_FALSE(fs::exists(WordWork() / "memo.rtf"));
  EXPECT_FALSE(fs::exists(WordWork() / ".tavrel-origin" / "memo.rtf"));
}

TEST_F(OfficeCrashTest, AnOfficeThatStopsAnsweringIsGivenUpAfterTheTimeOut) {
  // The office's link reads the setting. (It must be the one link: a process's bridges to one
  // office share the proxies of its objects, so a call runs over the bridge that met them first.)
  WriteSettings("OfficeTimeout=dword:00000005\n");
  TestOffice soffice;
  const HostFactories real = OfficeFactories(soffice.link());

  // Should the time-out not work, the office runs again after a minute: the blocked call then
  // returns and the test fails instead of hanging.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::thread rescue([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) soffice.Resume();
  });
  const std::string message = SaveTwiceHittingTheSecond(soffice, real, [&] { soffice.Stop(); });
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_all();
  rescue.join();
  const std::string reason =
      "LibreOffice did not answer within 5 seconds; Norvane closed its connection to the office";
  EXPECT_EQ(message, "The document \"letter.rtf\" was not saved on the Tavrel server: " + reason);
  // Every later call on the link gives up at once, with the same reason.
  try {
    real.word()->DocumentsCount();
    ADD_FAILURE() << "a call on a timed-out link succeeded";
  } catch (const HostError& e) {
    EXPECT_EQ(std::string(e.what()), reason);
  }
  soffice.Kill();  // stopped as it is
}

}  // namespace
}  // namespace norvane::testing
