// The office dies in the middle of an exchange: the user is told, and neither the server's copy
// nor the work folder's copy is lost.
#include "documents/host_interfaces.h"
#include "hosts/libreoffice/libreoffice.h"
#include "tests/documents/exchange_test_env.h"
#include "tests/libreoffice/test_office.h"

namespace norvane::testing {
namespace {

// Writer as the routines see it, except that the office is killed just before a save-as.
class KilledOnSave : public WordDocument {
 public:
  KilledOnSave(std::shared_ptr<WordDocument> doc, TestOffice& office)
      : doc_(std::move(doc)), office_(office) {}
  std::string Name() override { return doc_->Name(); }
  std::string Path() override { return doc_->Path(); }
  void SaveAs(const std::string& file, int format) override {
    office_.Kill();
    doc_->SaveAs(file, format);
  }
  void Activate() override { doc_->Activate(); }
  void Close() override { doc_->Close(); }

 private:
  std::shared_ptr<WordDocument> doc_;
  TestOffice& office_;
};

class KillingWriter : public WordApplication {
 public:
  KillingWriter(std::shared_ptr<WordApplication> app, TestOffice& office)
      : app_(std::move(app)), office_(office) {}
  int DocumentsCount() override { return app_->DocumentsCount(); }
  std::shared_ptr<WordDocument> Document(int index) override { return app_->Document(index); }
  std::shared_ptr<WordDocument> ActiveDocument() override {
    return std::make_shared<KilledOnSave>(app_->ActiveDocument(), office_);
  }
  std::shared_ptr<WordDocument> OpenDocument(const std::string& path, bool read_only) override {
    return app_->OpenDocument(path, read_only);
  }
  void SetVisible(bool visible) override { app_->SetVisible(visible); }

 private:
  std::shared_ptr<WordApplication> app_;
  TestOffice& office_;
};

class OfficeCrashTest : public ExchangeTest {};

TEST_F(OfficeCrashTest, AnOfficeKilledMidExchangeLosesNothing) {
  TestOffice office;
  const HostFactories real = OfficeFactories(office.link());
  Session().Office.Hosts = real;
  const auto doc = office.NewDocument("swriter");
  TestOffice::SetWriterText(doc, "first version");
  SaveAs(doctype::kWord, "letter.rtf");
  ASSERT_EQ(ui.messages, std::vector<Shown>{});
  const std::string server_copy = ReadBytes(Stored("", "letter.rtf"));
  const std::string local_copy = ReadBytes(WordWork() / "letter.rtf");
  ASSERT_NE(server_copy.find("first version"), std::string::npos);

  // Edited, then saved again: the office dies as the routine asks it to write the file.
  TestOffice::SetWriterText(doc, "second version");
  ui.answers.push_back(MessageAnswer::Yes);  // overwrite the server copy
  ResetShared();
  SetUserInterface(&ui);
  Session().Office.Hosts.word = [&] {
    return std::make_shared<KillingWriter>(real.word(), office);
  };
  SaveAs(doctype::kWord, "letter.rtf", {});
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text.rfind(
                "The document letter.rtf was not saved on the Tavrel server: ", 0),
            0u)
      << ui.messages.back().text;
  EXPECT_EQ(ReadBytes(Stored("", "letter.rtf")), server_copy);
  EXPECT_EQ(ReadBytes(WordWork() / "letter.rtf"), local_copy);

  // Opening another document with the office gone: fetched into the work folder, then told.
  WriteBytes(Stored("", "memo.rtf"), server_copy);
  ResetShared();
  SetUserInterface(&ui);
  Session().Office.Hosts = real;
  Open(doctype::kWord, "memo.rtf");
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.back().text.rfind("The document memo.rtf could not be opened: ", 0), 0u)
      << ui.messages.back().text;
  EXPECT_EQ(ReadBytes(Stored("", "memo.rtf")), server_copy);
  EXPECT_EQ(ReadBytes(WordWork() / "memo.rtf"), local_copy) << "the fetched copy is complete";
}

}  // namespace
}  // namespace norvane::testing
