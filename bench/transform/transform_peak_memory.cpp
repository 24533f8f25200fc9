// Peak memory and cold-process time of single conversions. Without arguments it builds the two
// benchmark documents in a temporary folder and runs every conversion in a fresh process of its
// own, printing one line each: wall and CPU time, RTF bytes per CPU second, input and output
// sizes, peak resident memory and its ratio to input + output. The XML is held in memory before
// its conversion starts, as a caller holds it, and counts as input. With arguments it is that
// child: <method> <input> <output>. With --write-samples DIR it only writes the documents there
// (see WriteSamples), for benchmarks of whole processes.
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/transform/peers.h"
#include "bench/transform/sample_documents.h"
#include "platform/windows1252.h"
#include "transform/document_xml_readers.h"
#include "transform/file_io.h"
#include "transform/transform.h"

extern char** environ;

namespace norvane::bench {
namespace {

constexpr std::size_t kDocumentSize = std::size_t{32} << 20;

// Peak resident memory of this process image (VmHWM); unlike getrusage it starts afresh at exec,
// so the parent's documents are not counted.
double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) * 1024.0;
  }
  return 0;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One measured conversion, as the report starts it in a child process: the words name each
// argument in the one place the command line is read.
struct RunArguments {
  std::string method;
  std::string input;
  std::string output;
};

int RunOne(const RunArguments& run) {
  const std::string& method = run.method;
  const std::string& input = run.input;
  const std::string& output = run.output;
  std::size_t in_size = 0;
  std::size_t out_size = 0;
  std::string xml;
  if (method.starts_with("xml2rtf")) xml = ReadFileBytes(input);  // the caller holds the text
  const double cpu_before = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (method == "rtf2xml" || method == "rtf2xml-peer") {
    const std::string result =
        method == "rtf2xml" ? ConvertRTFToXML(input) : ByteAtATimeRtfToXml(input);
    in_size = std::filesystem::file_size(input);
    out_size = result.size();
  } else {
    bool ok = false;
    if (method == "xml2rtf") {
      ok = ConvertXMLToRTF(xml, output);
    } else if (method == "xml2rtf-tree") {
      std::string rtf;
      ok = ReadDocumentXmlTree(xml, rtf) == RtfRendering::kRendered;
      WriteFileReplacing(output, rtf);
    } else if (method == "xml2rtf-peer") {
      ok = DomWalkXmlToRtf(xml, output);
    }
    if (!ok) return 1;
    in_size = xml.size();
    out_size = std::filesystem::file_size(output);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpu_before;
  const double peak = PeakResidentBytes();
  std::printf(
      "%-13s %-17s wall %6.3f s cpu %6.3f s %7.1f MB/s  in %6.1f MB out %6.1f MB  peak %7.1f MB "
      "= %.2fx\n",
      method.c_str(), std::filesystem::path(input).filename().c_str(), seconds, cpu,
      static_cast<double>(method.starts_with("rtf") ? in_size : out_size) / cpu / 1e6,
      in_size / 1e6, out_size / 1e6, peak / 1e6, peak / static_cast<double>(in_size + out_size));
  return 0;
}

// Writes NAME.rtf and its document XML for both documents into dir: NAME.xml in UTF-8 (as the
// library takes it) and, with win1252, NAME-1252.xml too (as files and the norvane tool hold it).
void WriteSamples(const std::filesystem::path& dir, bool win1252) {
  for (const char* name : {"picture-rich", "text-heavy"}) {
    const std::string rtf = std::string(name) == "picture-rich" ? PictureRichRtf(kDocumentSize)
                                                                : TextHeavyRtf(kDocumentSize);
    std::ofstream(dir / (std::string(name) + ".rtf"), std::ios::binary)
        .write(rtf.data(), rtf.size());
    const std::string xml1252 = DocumentXmlFromRtf(rtf);
    if (win1252) {
      std::ofstream(dir / (std::string(name) + "-1252.xml"), std::ios::binary)
          .write(xml1252.data(), xml1252.size());
    }
    const std::string xml = Win1252ToUtf8(xml1252);
    std::ofstream(dir / (std::string(name) + ".xml"), std::ios::binary)
        .write(xml.data(), xml.size());
  }
}

int Report(const char* self) {
  std::string pattern = (std::filesystem::temp_directory_path() / "norvane-peak-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  WriteSamples(dir, false);
  for (const char* method :
       {"rtf2xml", "rtf2xml-peer", "xml2rtf", "xml2rtf-tree", "xml2rtf-peer"}) {
    for (const char* name : {"picture-rich", "text-heavy"}) {
      const bool from_rtf = std::string(method).starts_with("rtf");
      const std::string input = (dir / (std::string(name) + (from_rtf ? ".rtf" : ".xml"))).string();
      const std::string output = (dir / (std::string(name) + "-out.rtf")).string();
      char* argv[] = {const_cast<char*>(self), const_cast<char*>(method),
                      const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
      pid_t child;
      if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return 1;
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace
}  // namespace norvane::bench

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-samples") {
    norvane::bench::WriteSamples(argv[2], true);
    return 0;
  }
  if (argc == 4) {
    return norvane::bench::RunOne({.method = argv[1], .input = argv[2], .output = argv[3]});
  }
  return norvane::bench::Report(argv[0]);
}
