// Open and save of a 10 MB document of each type through LibreOffice, against a Tavrel server
// on 127.0.0.1. For each exchange: the routine's whole time; the office's own time (every call
// of the host interfaces, timed by a decorator: its load or store and its lookups); the network
// and the server (the SOAP transfers, from the first to the last progress report of each); and
// Norvane's share, the rest: its conversions, file work, envelopes and replies, in seconds and
// as a part of the whole. A request's envelope is escaped while it is sent, so that part of
// Norvane's work overlaps the transfer and is counted in it. The store-back rows time Ctrl+S of
// a document opened from the server: the check of the server copy's digest (a download of it),
// the office's save into the work folder and the upload. Medians of 3 runs. Arguments name the
// exchanges to time ("save-word", "store-back-word", ...); none times all nine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cstdio>
#include <fstream>
#include <random>

#include "automation/store_back.h"
#include "bench/documents/exchange_cases.h"
#include "bench/libreoffice/timed_hosts.h"
#include "dialog/context.h"
#include "documents/session.h"
#include "harness/scratch_server.h"
#include "harness/test_office.h"
#include "hosts/libreoffice/libreoffice.h"
#include "hosts/libreoffice/office_document.h"
#include "hosts/libreoffice/uno_strings.h"
#include "support/history.h"

namespace norvane::bench {
namespace {
namespace fs = std::filesystem;
using namespace css;
using Clock = std::chrono::steady_clock;
using lo::ToOUString;

constexpr std::size_t kSize = std::size_t{10} << 20;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

beans::PropertyValue Prop(const char* name, const uno::Any& value) {
  beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

uno::Reference<frame::XModel> Load(testing::TestOffice& office, const fs::path& file) {
  const uno::Reference<frame::XComponentLoader> loader(office.link()->Desktop(),
                                                       uno::UNO_QUERY_THROW);
  const uno::Reference<frame::XModel> doc(
      loader->loadComponentFromURL(lo::UrlFromPath(file.string()), "_default", 0, {}),
      uno::UNO_QUERY);
  if (!doc.is()) throw std::runtime_error("the office could not load " + file.string());
  return doc;
}

// About size bytes of RTF: paragraphs of text with accents and the euro sign (Windows-1252).
std::string TextRtf(std::size_t size) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n";
  for (unsigned line = 0; rtf.size() < size; ++line)
    rtf += "\\pard Line " + std::to_string(line) +
           ": caf\\'e9, na\\'efve, 5 \\'80, the quick brown fox jumps over the lazy dog.\\par\n";
  return rtf + "}";
}

// A spreadsheet of size bytes in XML Spreadsheet 2003, accents and the euro sign included.
std::string BigWorkbook(std::size_t size) {
  std::string book =
      "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook "
      "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\">"
      "<Table>\n";
  for (unsigned row = 0; book.size() < size; ++row) {
    book += "<Row>";
    for (int cell = 0; cell < 6; ++cell)
      book += "<Cell><Data ss:Type=\"String\">Caf\xC3\xA9 " + std::to_string(row * 6 + cell) +
              " \xE2\x82\xAC</Data></Cell>";
    book += "</Row>\n";
  }
  return book + "</Table></Worksheet></Workbook>\n";
}

// An uncompressed BMP of random pixels, about size bytes.
void WriteNoiseBmp(const fs::path& file, std::size_t size) {
  const int side = static_cast<int>(std::sqrt(size / 3.0)) & ~3;
  const std::uint32_t pixels = static_cast<std::uint32_t>(side) * side * 3;
  std::string bmp(54 + pixels, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(side));
  put32(22, static_cast<std::uint32_t>(side));
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, pixels);
  std::mt19937 gen(5);
  for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<char>(gen());
  std::ofstream(file, std::ios::binary) << bmp;
}

// A one-slide presentation holding the noise picture, stored as PowerPoint 97.
void WritePresentation(testing::TestOffice& office, const fs::path& picture, const fs::path& file) {
  const auto doc = office.NewDocument("simpress");
  const uno::Reference<lang::XMultiServiceFactory> factory(doc, uno::UNO_QUERY_THROW);
  const uno::Reference<drawing::XShape> shape(
      factory->createInstance("com.sun.star.drawing.GraphicObjectShape"), uno::UNO_QUERY_THROW);
  const beans::PropertyValue where = Prop("URL", uno::Any(lo::UrlFromPath(picture.string())));
  const uno::Reference<graphic::XGraphic> graphic =
      graphic::GraphicProvider::create(office.link()->Context())
          ->queryGraphic(uno::Sequence<beans::PropertyValue>(&where, 1));
  uno::Reference<beans::XPropertySet>(shape, uno::UNO_QUERY_THROW)
      ->setPropertyValue("Graphic", uno::Any(graphic));
  const uno::Reference<drawing::XDrawPagesSupplier> pages(doc, uno::UNO_QUERY_THROW);
  uno::Reference<drawing::XDrawPage>(pages->getDrawPages()->getByIndex(0), uno::UNO_QUERY_THROW)
      ->add(shape);
  shape->setSize(awt::Size(20000, 15000));
  lo::OfficeDocument(office.link(), doc, lo::Kind::kPresentation)
      .SaveAs(file.string(), kFileFormatPresentation);
  uno::Reference<util::XCloseable>(doc, uno::UNO_QUERY_THROW)->close(true);
}

// The bench's console, also timing the SOAP transfers: from the first to the last progress
// report of each (the connection set-up on 127.0.0.1 before the first is not seen).
class TransferWatchUI : public ConsoleUI {
 public:
  explicit TransferWatchUI(BenchUI& messages) : messages_(messages) {}
  MessageAnswer MessageBox(const std::string& text, int style, const std::string& title) override {
    return messages_.MessageBox(text, style, title);
  }
  bool Progress(const TransferProgress& p) override {
    const auto now = Clock::now();
    if (p.step != ProgressStep::kTransfer) {
      in_transfer_ = false;
      return true;
    }
    const bool restarted = p.sent < last_.sent || p.received < last_.received;
    if (in_transfer_ && !restarted) total_ += now - last_time_;
    in_transfer_ = true;
    last_ = p;
    last_time_ = now;
    return true;
  }
  void Reset() {
    total_ = {};
    in_transfer_ = false;
  }
  double Seconds() const { return std::chrono::duration<double>(total_).count(); }

 private:
  BenchUI& messages_;
  Clock::duration total_{};
  bool in_transfer_ = false;
  TransferProgress last_;
  Clock::time_point last_time_;
};

struct Row {
  std::string name;
  double whole, office, network, norvane;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace norvane::bench

int Run(const std::vector<std::string>& wanted);

int main(int argc, char** argv) {
  try {
    return Run({argv + 1, argv + argc});
  } catch (const css::uno::Exception& e) {
    std::fprintf(stderr, "office_exchange_bench: %s\n", norvane::lo::ToUtf8(e.Message).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "office_exchange_bench: %s\n", e.what());
  }
  return 1;
}

int Run(const std::vector<std::string>& wanted) {
  using namespace norvane;
  using namespace norvane::bench;
  ::setenv("no_proxy", "*", 1);
  std::string pattern = fs::temp_directory_path() / "norvane-office-bench-XXXXXX";
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path root = pattern;
  norvane::testing::TestOffice office;
  tavrel::ScratchServer server;
  fs::create_directories(server.store() / "archive");
  ExchangeBench bench(root, server.domain(), server.user(), server.password());
  OfficeStopwatch office_time;
  Session().office.hosts = TimedHosts(OfficeFactories(office.link()), office_time);
  TransferWatchUI ui(bench.ui);

  // The source documents, made once.
  const fs::path sources = root / "sources";
  fs::create_directories(sources);
  std::ofstream(sources / "big.rtf", std::ios::binary) << TextRtf(kSize);
  std::ofstream(sources / "big.xml", std::ios::binary) << BigWorkbook(kSize);
  WriteNoiseBmp(sources / "noise.bmp", kSize);
  WritePresentation(office, sources / "noise.bmp", sources / "big.ppt");
  std::fprintf(stderr, "documents made: %ju, %ju and %ju bytes\n",
               static_cast<std::uintmax_t>(fs::file_size(sources / "big.rtf")),
               static_cast<std::uintmax_t>(fs::file_size(sources / "big.xml")),
               static_cast<std::uintmax_t>(fs::file_size(sources / "big.ppt")));

  const auto chosen = [&](const std::string& name) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
  };
  std::vector<Row> rows;
  for (const Case& c : Cases()) {
    // An open needs the server copy its save leaves; that save then runs once, untimed.
    const std::string name = c.name;
    const bool report = chosen(name);
    if (!report && !(c.save && chosen("open" + name.substr(name.find('-'))))) continue;
    const lo::Kind kind = c.type == doctype::kSpreadsheet    ? lo::Kind::kSpreadsheet
                          : c.type == doctype::kPresentation ? lo::Kind::kPresentation
                                                             : lo::Kind::kText;
    const fs::path local = bench.WorkFolder(c.type) / c.doc_name;
    std::vector<double> whole, own, network, norvane;
    for (int run = 0; run < (report ? 3 : 1); ++run) {
      office.CloseAll();
      if (c.save) {
        const auto doc = Load(office, sources / c.doc_name);
        lo::OfficeDocument(office.link(), doc, kind).Activate();
        Session().office.CallerXLApp = Session().office.hosts.spreadsheet();
        Session().office.CallerPPTApp = Session().office.hosts.presentation();
      } else {
        fs::remove(local);
      }
      SetUserInterface(&ui);
      office_time.Reset();
      ui.Reset();
      const auto start = Clock::now();
      RunRoutine(bench, c);
      whole.push_back(Seconds(start));
      own.push_back(office_time.Seconds());
      network.push_back(ui.Seconds());
      norvane.push_back(whole.back() - own.back() - network.back());
    }
    if (report)
      rows.push_back({c.name, Median(whole), Median(own), Median(network), Median(norvane)});
    std::fprintf(stderr, "%s done\n", c.name);
  }

  // Ctrl+S of each type's document opened from the server, with the password kept in the
  // history as a user who ticked "save password" has it.
  ConnectionUtils::History history;
  ConnectionUtils::HistoryTrouble trouble;  // a set-up: nothing to tell
  ConnectionUtils::UpdateHistory(history, server.domain(), server.user(), server.password(),
                                 trouble);
  ConnectionUtils::SaveHistory(history, trouble);
  for (const Case& open : Cases()) {
    const std::string suffix = std::string(open.name).substr(std::string(open.name).find('-'));
    const std::string row = "store-back" + suffix;
    if (open.save || !chosen(row)) continue;
    const auto save = std::find_if(Cases().begin(), Cases().end(),
                                   [&](const Case& c) { return c.save && c.type == open.type; });
    const lo::Kind kind = open.type == doctype::kSpreadsheet    ? lo::Kind::kSpreadsheet
                          : open.type == doctype::kPresentation ? lo::Kind::kPresentation
                                                                : lo::Kind::kText;
    const fs::path local = bench.WorkFolder(open.type) / open.doc_name;
    // On the server, then opened from it: untimed.
    office.CloseAll();
    lo::OfficeDocument(office.link(), Load(office, sources / save->doc_name), kind).Activate();
    Session().office.CallerXLApp = Session().office.hosts.spreadsheet();
    Session().office.CallerPPTApp = Session().office.hosts.presentation();
    SetUserInterface(&ui);
    RunRoutine(bench, *save);
    office.CloseAll();
    fs::remove(local);
    RunRoutine(bench, open);
    const auto doc = office.Find(local);
    if (!doc.is()) throw std::runtime_error(row + ": the document did not open");
    std::vector<double> whole, own, network, norvane;
    for (int run = 0; run < 3; ++run) {
      lo::OfficeDocument(office.link(), doc, kind).SetModified(true);  // an edit
      office_time.Reset();
      ui.Reset();
      const auto start = Clock::now();
      if (StoreBack(open.type, local.string()) != StoreBackOutcome::kStored)
        throw std::runtime_error(row + ": the document was not stored back");
      whole.push_back(Seconds(start));
      own.push_back(office_time.Seconds());
      network.push_back(ui.Seconds());
      norvane.push_back(whole.back() - own.back() - network.back());
    }
    rows.push_back({row, Median(whole), Median(own), Median(network), Median(norvane)});
    std::fprintf(stderr, "%s done\n", row.c_str());
  }
  std::printf("%-23s %9s %9s %9s %9s %9s\n", "exchange (10 MB)", "whole s", "office s", "network s",
              "Norvane s", "Norvane %");
  for (const Row& r : rows)
    std::printf("%-23s %9.3f %9.3f %9.3f %9.3f %8.1f%%\n", r.name.c_str(), r.whole, r.office,
                r.network, r.norvane, 100.0 * r.norvane / r.whole);
  std::printf(
      "office = time inside the host calls; network = the SOAP transfers with the server on "
      "127.0.0.1;\nNorvane = whole - office - network (medians of 3 runs each, so the columns "
      "need not add up)\n");
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
