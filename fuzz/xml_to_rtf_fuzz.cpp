// Any text as document XML: the conversion must not crash, must refuse what pugixml refuses,
// and must give the same bytes whether the streaming reader or the pugixml reader reads it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "transform/document_xml_readers.h"
#include "transform/transform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvane;
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::string rtf;
  const RtfRendering rendering = RtfFromDocumentXml(xml, rtf);

  pugi::xml_document document;
  const bool pugixml_takes =
      static_cast<bool>(document.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8));
  if (rendering != RtfRendering::kNotWellFormed && !pugixml_takes) std::abort();
  if (rendering != RtfRendering::kRendered && !rtf.empty()) std::abort();

  if (const std::optional<std::string> streamed = ReadDocumentXmlStreaming(xml)) {
    std::string via_tree;
    if (ReadDocumentXmlTree(xml, via_tree) != RtfRendering::kRendered || via_tree != *streamed) {
      std::abort();
    }
    // The RTF is never longer than its XML.
    if (streamed->size() > xml.size()) std::abort();
  }
  return 0;
}
