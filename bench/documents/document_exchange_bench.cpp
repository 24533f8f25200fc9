// Times each document exchange through the routines against a Tavrel server on 127.0.0.1, and,
// in the same run, the two things it cannot do without: its conversion (RTF to document XML and
// on to UTF-8, document XML to RTF, Windows-1252 to UTF-8 and back, Base64 and the envelope)
// and libcurl moving the same request and reply bytes. The counter "ratio" is the exchange's
// time over the sum of the two; the target is at most 2.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "base64/base64.h"
#include "bench/documents/exchange_cases.h"
#include "documents/exchange_steps.h"
#include "harness/scratch_server.h"
#include "platform/windows1252.h"
#include "protocol/request_builders.h"
#include "protocol/soap_envelope.h"
#include "transform/transform.h"

namespace norvane::bench {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elapsed seconds as a double on the steady clock, so short exchanges keep their sub-millisecond
// part.
double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// State shared by every benchmark run: main fills it once before it registers the benchmarks, and
// everything else reaches it through the global pointer below. It holds the temporary root folder,
// the local scratch server, the routine driver and the three generated documents.
struct World {
  fs::path root;
  std::unique_ptr<tavrel::ScratchServer> server;
  std::unique_ptr<ExchangeBench> bench;
  std::string word, workbook, presentation;
  // Spreadsheet and presentation have their own documents; every other type falls back to the word
  // document.
  const std::string& Document(DocTypeCode type) const {
    return type == doctype::kSpreadsheet    ? workbook
           : type == doctype::kPresentation ? presentation
                                            : word;
  }
};
// Null until main points it at its local World, and every benchmark function dereferences it, so
// they may only run inside main's benchmark run.
World* world = nullptr;

// libcurl write callback: appends size*count bytes to the std::string given as WRITEDATA and
// returns that same count, which tells libcurl every byte was taken.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// POSTs a SOAP message with libcurl and reads the whole reply, as the transport must.
double TimeCurl(const std::string& body) {
  // A new handle on each call; only curl_easy_perform lies inside the timed span, so building and
  // freeing the handle and the header list stay out of the figure.
  CURL* curl = curl_easy_init();
  std::string reply;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
  headers = curl_slist_append(headers, soap::kSoapActionHeader);
  curl_easy_setopt(curl, CURLOPT_URL, world->server->endpoint().c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy POSTFIELDS, so body must outlive the perform; the explicit size sends
  // every byte without any strlen.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  const auto start = Clock::now();
  const CURLcode rc = curl_easy_perform(curl);
  const double elapsed = Seconds(start);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Checked only after the handle and headers are freed, so a failed exchange throws without
  // leaking them.
  if (rc != CURLE_OK || status != 200) throw std::runtime_error("curl exchange failed");
  return elapsed;
}

// What the exchange sends (save) or receives (open) on the wire, as UTF-8 text.
std::string WireText(const Case& c, const std::string& document) {
  // Spreadsheets travel as their Windows-1252 bytes turned into UTF-8, presentations as Base64
  // inside a ppt element, and word documents as RTF converted to document XML and then to UTF-8.
  switch (c.type) {
    case doctype::kSpreadsheet:
      return Win1252ToUtf8(document);
    case doctype::kPresentation:
      return "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" + ToBase64(document) +
             "</ppt>";
    default:
      return Win1252ToUtf8(DocumentXmlFromRtf(document));
  }
}

// The conversion the exchange makes, alone.
double TimeConversion(const Case& c, const std::string& wire, const fs::path& scratch) {
  // Times only the conversion half of the case: a save builds the outgoing text from the document,
  // an open turns the wire text back into what the office program would receive.
  const std::string& document = world->Document(c.type);
  const auto start = Clock::now();
  if (c.save) {
    std::string text;
    if (c.type == doctype::kWord) {
      // Reads the scratch RTF that BM_Exchange writes before the loop, so the file read is timed
      // as part of the conversion.
      text = exchange::Win1252ToUtf8Moved(ConvertRTFToXML(scratch.string()));
    } else if (c.type == doctype::kSpreadsheet) {
      text = exchange::Win1252ToUtf8Moved(std::string(document));
    } else {
      text =
          "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?><ppt>" + ToBase64(document) + "</ppt>";
    }
    benchmark::DoNotOptimize(text.data());
  } else if (c.type == doctype::kWord) {
    // An open writes the RTF into the scratch file; false means the XML was refused, and that
    // aborts the run.
    if (!ConvertXMLToRTF(wire, scratch.string())) throw std::runtime_error("bad XML");
  } else if (c.type == doctype::kSpreadsheet) {
    std::string bytes;
    // Two extra bytes for the trailing CRLF; each character converted from UTF-8 becomes a single
    // byte, so the wire size is enough.
    bytes.reserve(wire.size() + 2);
    AppendUtf8AsWin1252(bytes, wire);
    bytes += "\r\n";
    benchmark::DoNotOptimize(bytes.data());
  } else {
    // load_buffer_inplace parses by changing the buffer it is given, so it gets a copy of wire;
    // making the copy is timed. The root element's first child is the Base64 text node.
    std::string answer = wire;
    pugi::xml_document doc;
    doc.load_buffer_inplace(answer.data(), answer.size(), pugi::parse_default, pugi::encoding_utf8);
    const std::string data = FromBase64(doc.document_element().first_child().value());
    benchmark::DoNotOptimize(data.data());
  }
  return Seconds(start);
}

void BM_Exchange(benchmark::State& state, const Case* c) {
  ExchangeBench& bench = *world->bench;
  const std::string& document = world->Document(c->type);
  const std::string wire = WireText(*c, document);
  const ServerAccount account{"", world->server->user(), world->server->password()};
  // Built once, outside the loop: a save carries the wire text in the envelope, while an open
  // sends an empty body and gets the document back in the reply.
  const std::string request =
      c->save ? soap::BuildEnvelope(SaveFileRequest({"/", c->doc_name, c->type}, account), wire)
              : soap::BuildEnvelope(
                    GetContentRequest({"/", c->doc_name, doctype::kContent}, account), "");
  const fs::path scratch = world->root / "conversion-scratch";
  // Only a word save reads the scratch file before writing it; a word open writes it itself in
  // TimeConversion.
  if (c->type == doctype::kWord && c->save) {
    std::ofstream(scratch, std::ios::binary) << document;
  }
  // Opening needs a stored document, so the matching save runs once first, untimed.
  if (!c->save) {  // the server needs the document: store it by the matching save
    const Case save{c->name, c->type, true, c->doc_name};
    Prepare(bench, save, document);
    RunRoutine(bench, save);
  }
  double routine = 0, conversion = 0, transfer = 0;
  for (auto _ : state) {
    // Prepare sits before the clock starts, so closing documents and creating the new one are
    // never in the routine's time.
    Prepare(bench, *c, document);
    const auto start = Clock::now();
    RunRoutine(bench, *c);
    const double elapsed = Seconds(start);
    // With manual time, the reported iteration time is the routine alone; the conversion and curl
    // timings below run after it and stay outside that time.
    state.SetIterationTime(elapsed);
    routine += elapsed;
    conversion += TimeConversion(*c, wire, scratch);
    transfer += TimeCurl(request);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["document_MB"] = static_cast<double>(document.size()) / (1 << 20);
  state.counters["wire_MB"] = static_cast<double>(wire.size()) / (1 << 20);
  state.counters["conversion_ms"] = 1000 * conversion / n;
  state.counters["curl_ms"] = 1000 * transfer / n;
  // Totals rather than means, so the iteration count cancels: a routine of 300 ms against 100 ms
  // of conversion plus 50 ms of curl gives 2.0, exactly at the target.
  state.counters["ratio"] = routine / (conversion + transfer);
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  using namespace norvane::bench;
  ::setenv("no_proxy", "*", 1);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX");
  // mkdtemp replaces the XXXXXX in place, which is why it gets the string's writable buffer; on
  // failure the program exits with 1 before anything has started.
  if (!::mkdtemp(pattern.data())) return 1;
  World w;
  world = &w;
  w.root = pattern;
  // The server starts before the bench, which needs its domain and credentials; teardown below
  // runs in reverse order.
  w.server = std::make_unique<tavrel::ScratchServer>();
  w.bench = std::make_unique<ExchangeBench>(w.root, w.server->domain(), w.server->user(),
                                            w.server->password());
  w.word = WordDocument(kDocumentSize);
  w.workbook = WorkbookDocument(kDocumentSize);
  w.presentation = PresentationDocument(kDocumentSize);
  for (const Case& c : Cases()) {
    // Passing &c is sound because Cases() returns a static vector whose elements live until the
    // program ends.
    benchmark::RegisterBenchmark(c.name, BM_Exchange, &c)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The bench goes first, so its destructor resets the context while the server and folder are
  // still there.
  w.bench.reset();
  w.server.reset();
  std::filesystem::remove_all(w.root);
  curl_global_cleanup();
  return 0;
}
