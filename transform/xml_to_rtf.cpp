// Document XML back to the RTF file it was transcribed from.
#include <optional>
#include <string>
#include <string_view>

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

bool ConvertXMLToRTF(std::string_view xmlText, const std::string& rtfPath) {
  std::string rtf;
  switch (RtfFromDocumentXml(xmlText, rtf)) {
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

}  // namespace norvane
