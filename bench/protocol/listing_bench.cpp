// Reading the largest folder listing the shared arrays can hold (32767 entries), against a bare
// pugixml parse of the same answer. Target: parse and lookups at most twice the bare parse.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <pugixml.hpp>
#include <string>

#include "protocol/listing.h"

namespace {

std::string LargestListing() {
  std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<files>\n";
  for (int i = 0; i < 32767; ++i) {
    const bool folder = i % 10 == 0;
    answer += "  <file name=\"" + std::string(folder ? "Folder " : "Quarterly report ") +
              std::to_string(i) + (folder ? "" : ".rtf") + "\" type=\"" + (folder ? "1" : "100") +
              "\" access=\"" + std::to_string(i % 4) + "\"/>\n";
  }
  return answer + "</files>\n";
}

const std::string& Answer() {
  static const std::string kAnswer = LargestListing();
  return kAnswer;
}

void BM_BarePugixmlParse(benchmark::State& state) {
  const std::string& answer = Answer();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(answer.data(), answer.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_BarePugixmlParse)->Unit(benchmark::kMillisecond);

void BM_ParseFileList(benchmark::State& state) {
  const std::string& answer = Answer();
  norvane::Listing listing;
  for (auto _ : state) norvane::ParseListing(answer, listing);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ParseFileList)->Unit(benchmark::kMillisecond);

// What opening a name from the dialog costs: the listing, then the two lookups of the name
// (one near the end, one missing, one at the start).
void BM_ParseFileListAndLookups(benchmark::State& state) {
  const std::string& answer = Answer();
  norvane::Listing listing;
  for (auto _ : state) {
    norvane::ParseListing(answer, listing);
    benchmark::DoNotOptimize(norvane::IsInFileList(listing, "Quarterly report 32765.rtf"));
    benchmark::DoNotOptimize(norvane::GetFileType(listing, "Quarterly report 32765.rtf"));
    benchmark::DoNotOptimize(norvane::IsInFileList(listing, "Not there.rtf"));
    benchmark::DoNotOptimize(norvane::GetFileType(listing, "Folder 0"));
  }
  if (listing.FileNames.size() != 32767) state.SkipWithError("listing not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ParseFileListAndLookups)->Unit(benchmark::kMillisecond);

}  // namespace

// The heap is kept by the process rather than handed back to the system after each iteration:
// otherwise whichever benchmark frees the heap's top pays page faults on every iteration and
// the comparison measures the kernel, not the parsing.
int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
