// Speed of the document conversions on two 32 MB documents, beside memcpy of the same bytes and
// beside straightforward peers. Figures are bytes of RTF per second (read for RTF to XML,
// written for XML to RTF). Every conversion writes fresh buffers, as it does in use.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/transform/peers.h"
#include "bench/transform/sample_documents.h"
#include "platform/windows1252.h"
#include "transform/byte_sink.h"
#include "transform/document_xml_readers.h"
#include "transform/file_io.h"
#include "transform/transform.h"

namespace norvane::bench {
namespace {

constexpr std::size_t kDocumentSize = std::size_t{32} << 20;

struct Sample {
  const char* label;
  std::string rtf_path;
  std::string rtf;
  std::string xml_utf8;  // as it arrives from the wire
  std::string out_path;
};

class Samples {
 public:
  static Samples& Get() {
    static Samples samples;
    return samples;
  }
  Sample& operator[](std::int64_t index) { return samples_[index]; }
  ~Samples() { std::filesystem::remove_all(dir_); }

 private:
  Samples() {
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    Fill(samples_[0], "picture-rich", PictureRichRtf(kDocumentSize));
    Fill(samples_[1], "text-heavy", TextHeavyRtf(kDocumentSize));
  }
  void Fill(Sample& sample, const char* label, std::string rtf) {
    sample.label = label;
    sample.rtf_path = (dir_ / (std::string(label) + ".rtf")).string();
    sample.out_path = (dir_ / (std::string(label) + "-out.rtf")).string();
    std::ofstream(sample.rtf_path, std::ios::binary).write(rtf.data(), rtf.size());
    sample.xml_utf8 = Win1252ToUtf8(DocumentXmlFromRtf(rtf));
    sample.rtf = std::move(rtf);
  }

  std::filesystem::path dir_;
  Sample samples_[2];
};

void Finish(benchmark::State& state, const Sample& sample) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample.rtf.size()));
  state.SetLabel(sample.label);
}

void BM_MemcpyFresh(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) {
    auto copy = std::make_unique_for_overwrite<char[]>(sample.rtf.size());
    std::memcpy(copy.get(), sample.rtf.data(), sample.rtf.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  Finish(state, sample);
}

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size) with huge pages.
void AdviseHugePages(void* data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (last > first)
    ::madvise(static_cast<char*>(data) + (first - begin), last - first, MADV_HUGEPAGE);
}

// The same into a fresh buffer that asks for transparent huge pages: what a fault per 4 KiB costs
// (the conversions do not ask: in a long-running process the kernel may compact memory on
// the fault to find them, which made a conversion several times slower).
void BM_MemcpyFreshHugePages(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) {
    auto copy = std::make_unique_for_overwrite<char[]>(sample.rtf.size());
    AdviseHugePages(copy.get(), sample.rtf.size());
    std::memcpy(copy.get(), sample.rtf.data(), sample.rtf.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  Finish(state, sample);
}

void BM_MemcpyWarm(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  std::string copy(sample.rtf.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), sample.rtf.data(), sample.rtf.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  Finish(state, sample);
}

void BM_RtfToXml_ConvertRTFToXML(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(ConvertRTFToXML(sample.rtf_path));
  Finish(state, sample);
}

void BM_RtfToXml_ByteAtATimePeer(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(ByteAtATimeRtfToXml(sample.rtf_path));
  Finish(state, sample);
}

void BM_XmlToRtf_ConvertXMLToRTF(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) {
    if (!ConvertXMLToRTF(sample.xml_utf8, sample.out_path)) state.SkipWithError("not converted");
  }
  Finish(state, sample);
}

// The pugixml reader alone, which takes XML laid out by other writers.
void BM_XmlToRtf_TreeReaderOnly(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) {
    std::string rtf;
    if (ReadDocumentXmlTree(sample.xml_utf8, rtf) != RtfRendering::kRendered) {
      state.SkipWithError("not converted");
    }
    WriteFileReplacing(sample.out_path, rtf);
  }
  Finish(state, sample);
}

void BM_XmlToRtf_DomWalkPeer(benchmark::State& state) {
  const Sample& sample = Samples::Get()[state.range(0)];
  for (auto _ : state) {
    if (!DomWalkXmlToRtf(sample.xml_utf8, sample.out_path)) state.SkipWithError("not converted");
  }
  Finish(state, sample);
}

#define NORVANE_TRANSFORM_BENCHMARK(name) \
  BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)

NORVANE_TRANSFORM_BENCHMARK(BM_MemcpyFresh);
NORVANE_TRANSFORM_BENCHMARK(BM_MemcpyFreshHugePages);
NORVANE_TRANSFORM_BENCHMARK(BM_MemcpyWarm);
NORVANE_TRANSFORM_BENCHMARK(BM_RtfToXml_ConvertRTFToXML);
NORVANE_TRANSFORM_BENCHMARK(BM_RtfToXml_ByteAtATimePeer);
NORVANE_TRANSFORM_BENCHMARK(BM_XmlToRtf_ConvertXMLToRTF);
NORVANE_TRANSFORM_BENCHMARK(BM_XmlToRtf_TreeReaderOnly);
NORVANE_TRANSFORM_BENCHMARK(BM_XmlToRtf_DomWalkPeer);

}  // namespace
}  // namespace norvane::bench

BENCHMARK_MAIN();
