// Any bytes as an RTF document: the XML must be well-formed (pugixml and the readers take it),
// and where the document has no carriage return it must come back byte for byte, groups the
// input left open included; the direct UTF-8 transcription matches the converted one.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/windows1252.h"
#include "transform/document_xml_readers.h"
#include "transform/transform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvane;
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);
  const std::string xml = DocumentXmlFromRtf(rtf);
  if (rtf.empty()) {
    if (!xml.empty()) std::abort();
    return 0;
  }
  const std::string wire = Win1252ToUtf8(xml);
  // The direct UTF-8 transcription gives the same bytes.
  if (Utf8DocumentXmlFromRtf(rtf) != wire) std::abort();

  pugi::xml_document document;
  if (!document.load_buffer(wire.data(), wire.size(), pugi::parse_default, pugi::encoding_utf8) ||
      !document.child("Document")) {
    std::abort();
  }

  // The streaming reader takes everything the transcriber writes, and agrees with pugixml.
  const std::optional<std::string> streamed = ReadDocumentXmlStreaming(wire);
  if (!streamed) std::abort();
  std::string via_tree;
  if (ReadDocumentXmlTree(wire, via_tree) != RtfRendering::kRendered || via_tree != *streamed) {
    std::abort();
  }

  if (rtf.find('\r') == std::string_view::npos && *streamed != rtf) std::abort();
  return 0;
}
