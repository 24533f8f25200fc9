// Document XML back to the RTF file it was transcribed from.
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows1252.h"
#include "transform/byte_sink.h"
#include "transform/document_xml_readers.h"
#include "transform/file_io.h"
#include "transform/transform.h"

namespace norvane {

RtfRendering RtfFromDocumentXml(std::string_view xml_text, std::string& rtf) {
  if (std::optional<std::string> streamed = ReadDocumentXmlStreaming(xml_text)) {
    rtf = std::move(*streamed);
    return RtfRendering::kRendered;
  }
  return ReadDocumentXmlTree(xml_text, rtf);
}

namespace {

// RTF is written out in pieces of this size as it is made, so a large document is never held
// twice and its bytes are still in cache when they are written.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// The streaming reader straight into the file; false, with nothing written, when it leaves the
// text to the tree reader.
bool StreamIntoFile(std::string_view xml_text, XmlInput input, const std::string& rtf_path) {
  PiecewiseFileWriter file(rtf_path);
  ByteSink out(kPieceSize);
  out.SetDrain([&file](std::string_view piece) { file.Write(piece); });
  if (!ReadDocumentXmlStreamingInto(xml_text, input, out)) return false;
  file.Finish(out.Held());
  return true;
}

}  // namespace

bool ConvertXMLToRTF(std::string_view xml_text, const std::string& rtf_path) {
  if (StreamIntoFile(xml_text, XmlInput::kUtf8, rtf_path)) return true;
  std::string rtf;
  switch (ReadDocumentXmlTree(xml_text, rtf)) {
    case RtfRendering::kNotWellFormed:
      return false;
    case RtfRendering::kNoDocument:
      return true;
    case RtfRendering::kRendered:
      break;
  }
  WriteFileReplacing(rtf_path, rtf);
  return true;
}

bool ConvertWin1252XMLToRTF(std::string_view xml_text, const std::string& rtf_path) {
  if (StreamIntoFile(xml_text, XmlInput::kWindows1252, rtf_path)) return true;
  return ConvertXMLToRTF(Win1252ToUtf8(xml_text), rtf_path);
}

}  // namespace norvane
