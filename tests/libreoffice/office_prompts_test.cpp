// What the office says and asks while Norvane loads documents into it: its questions come to
// Norvane's own message boxes, and its failures reach the user in plain words with the office's
// own text as detail only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <filesystem>
#include <fstream>

#include "dialog/context.h"
#include "hosts/libreoffice/office_document.h"
#include "hosts/libreoffice/uno_strings.h"
#include "tests/common/scripted_ui.h"
#include "tests/libreoffice/shared_office.h"

namespace norvane::testing {
namespace {
namespace fs = std::filesystem;
using namespace css;
using rtl::OUString;

class OfficePrompts : public SharedOffice<> {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "norvane-prompts-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    Office().CloseAll();
    SetUserInterface(&ui_);
  }
  void TearDown() override {
    SetUserInterface(nullptr);
    Office().CloseAll();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Loads path as a text document; the failure's message and detail when it fails.
  std::optional<std::pair<std::string, std::string>> LoadFails(const fs::path& path,
                                                               lo::Kind kind = lo::Kind::kText) {
    try {
      loaded_ = lo::Load(*Office().link(), kind, path.string(), false);
      return std::nullopt;
    } catch (const HostError& e) {
      return std::make_pair(std::string(e.what()), DetailsOf(e));
    }
  }

  // The document keeps the office's own interaction handler, not Norvane's: the office uses it
  // after Norvane is gone (a later save, a reload), when a call to ours would fail inside it.
  static void ExpectOfficesOwnHandler(const uno::Reference<frame::XModel>& doc) {
    uno::Reference<task::XInteractionHandler> handler;
    for (const beans::PropertyValue& arg : doc->getArgs())
      if (arg.Name == "InteractionHandler") arg.Value >>= handler;
    ASSERT_TRUE(handler.is());
    const uno::Reference<lang::XServiceInfo> office(handler, uno::UNO_QUERY);
    ASSERT_TRUE(office.is()) << "Norvane's handler stayed with the document";
    EXPECT_TRUE(office->supportsService("com.sun.star.task.InteractionHandler"));
  }

  fs::path folder_;
  ScriptedUI ui_;
  uno::Reference<frame::XModel> loaded_;
};

TEST_F(OfficePrompts, APasswordTheOfficeAsksForIsAskedInNorvanesOwnBox) {
  const fs::path secret = folder_ / "secret.odt";
  const auto doc = Office().NewDocument("swriter");
  TestOffice::SetWriterText(doc, "hidden words");
  const beans::PropertyValue args[] = {{"FilterName", 0, uno::Any(OUString("writer8")), {}},
                                       {"Password", 0, uno::Any(OUString("s3cret")), {}}};
  uno::Reference<frame::XStorable>(doc, uno::UNO_QUERY_THROW)
      ->storeToURL(lo::UrlFromPath(secret.string()), uno::Sequence<beans::PropertyValue>(args, 2));
  Office().CloseAll();

  // A wrong password is asked again; the right one opens it.
  ui_.inputs = {std::string("wrong"), std::string("s3cret")};
  ASSERT_EQ(LoadFails(secret), std::nullopt);
  EXPECT_EQ(TestOffice::WriterText(loaded_), "hidden words");
  ExpectOfficesOwnHandler(loaded_);
  ASSERT_EQ(ui_.input_prompts.size(), 2u);
  EXPECT_EQ(ui_.input_prompts[0], "secret.odt is protected by a password. Password:|Norvane");
  Office().CloseAll();

  // Cancelled: the load fails in plain words, nothing waits in the office.
  ui_.inputs = {std::nullopt};
  const auto failed = LoadFails(secret);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->first, "LibreOffice could not open secret.odt.");
  EXPECT_EQ(ui_.messages, std::vector<Shown>{}) << "the user's own cancel needs no message";
  ui_.ExpectScriptUsed();
}

TEST_F(OfficePrompts, ADamagedDocumentsRepairQuestionIsAskedInNorvanesOwnBox) {
  const fs::path broken = folder_ / "broken.odt";
  const auto doc = Office().NewDocument("swriter");
  TestOffice::SetWriterText(doc, "soon damaged");
  const beans::PropertyValue args[] = {{"FilterName", 0, uno::Any(OUString("writer8")), {}}};
  uno::Reference<frame::XStorable>(doc, uno::UNO_QUERY_THROW)
      ->storeToURL(lo::UrlFromPath(broken.string()), uno::Sequence<beans::PropertyValue>(args, 1));
  Office().CloseAll();
  // The package's table of contents cut off: a damaged zip the office offers to repair.
  const auto size = fs::file_size(broken);
  fs::resize_file(broken, size - 60);

  ui_.answers = {MessageAnswer::kNo};
  const auto failed = LoadFails(broken);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->first, "LibreOffice could not open broken.odt.");
  // One question, and the office's reports of the failure that follows are left to the caller.
  EXPECT_EQ(ui_.messages, (std::vector<Shown>{{"broken.odt is damaged. Should LibreOffice try to "
                                               "repair it?",
                                               kYesNo | kExclamation, "Norvane"}}));
  ui_.ExpectScriptUsed();
}

TEST_F(OfficePrompts, SavedDocumentsKeepTheOfficesOwnHandler) {
  const std::pair<const char*, lo::Kind> kinds[] = {{"swriter", lo::Kind::kText},
                                                    {"scalc", lo::Kind::kSpreadsheet},
                                                    {"simpress", lo::Kind::kPresentation}};
  const FileFormat formats[] = {kFileFormatRtf, kFileFormatXmlSpreadsheet, kFileFormatPresentation};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto doc = Office().NewDocument(kinds[i].first);
    lo::OfficeDocument(Office().link(), doc, kinds[i].second)
        .SaveAs((folder_ / ("kept" + std::to_string(i))).string(), formats[i]);
    SCOPED_TRACE(kinds[i].first);
    ExpectOfficesOwnHandler(doc);
    EXPECT_FALSE(lo::PathFromUrl(doc->getURL()).empty()) << "still attached to the saved file";
  }
}

TEST_F(OfficePrompts, FailuresNameTheFileAndKeepTheOfficesTextAsDetail) {
  const fs::path rtf = folder_ / "Huge deck (80 MB).rtf";
  std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi a letter\\par}";
  const auto wrong_kind = LoadFails(rtf, lo::Kind::kPresentation);
  ASSERT_TRUE(wrong_kind.has_value());
  EXPECT_EQ(wrong_kind->first,
            "Huge deck (80 MB).rtf is not a presentation: Impress cannot open it.");
  EXPECT_EQ(wrong_kind->second, rtf.string()) << "the work path is detail only";

  const auto missing = LoadFails(folder_ / "gone \xC3\xA0.rtf");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->first, "LibreOffice could not open gone \xC3\xA0.rtf.");
  EXPECT_FALSE(missing->second.empty()) << "the office's own text is kept as detail";
  EXPECT_EQ(missing->first.find(folder_.string()), std::string::npos);
  EXPECT_TRUE(ui_.messages.empty() ||
              ui_.messages.back().text.find(folder_.string()) == std::string::npos);
}

}  // namespace
}  // namespace norvane::testing
