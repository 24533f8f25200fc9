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

RtfRendering RtfFromDocumentXml(std::string_view xmlText, std::string& rtf) {
  if (std::optional<std::string> streamed = ReadDocumentXmlStreaming(xmlText)) {
    rtf = std::move(*streamed);
    return RtfRendering::kRendered;
  }
  return ReadDocumentXmlTree(xmlText, rtf);
}

namespace {

// RTF is written out in pieces of this size as it is made, so a large document is never held
// twice and its bytes are still in cache when they are written.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// The streaming reader straight into the file; false, with nothing written, when it leaves the
// text to the tree reader.
bool StreamIntoFile(std::string_view xmlText, XmlInput input, const std::string& rtfPath) {
  PiecewiseFileWriter file(rtfPath);
  ByteSink out(kPieceSize);
  out.SetDrain([&file](std::string_view piece) { file.Write(piece); });
  if (!ReadDocumentXmlStreamingInto(xmlText, input, out)) return false;
  file.Finish(out.Held());
  return true;
}

}  // namespace

bool ConvertXMLToRTF(std::string_view xmlText, const std::string& rtfPath) {
  if (StreamIntoFile(xmlText, XmlInput::kUtf8, rtfPath)) return true;
  std::string rtf;
  switch (ReadDocumentXmlTree(xmlText, rtf)) {
    case RtfRendering::kNotWellFormed:
      return false;
    case RtfRendering::kNoDocument:
      return true;
    case RtfRendering::kRendered:
      break;
  }
  WriteFileReplacing(rtfPath, rtf);
  return true;
}

bool ConvertWin1252XMLToRTF(std::string_view xmlText, const std::string& rtfPath) {
  if (StreamIntoFile(xmlText, XmlInput::kWindows1252, rtfPath)) return true;
  return ConvertXMLToRTF(Win1252ToUtf8(xmlText), rtfPath);
}

}  // namespace norvane
