// The two readers behind RtfFromDocumentXml. The streaming reader takes document XML in the
// layout DocumentXmlFromRtf writes, or as common XML writers rewrite it (whitespace and comments
// around the elements, self-closed empty elements, blanks before tag ends, single-quoted ids),
// and builds no tree, so large documents convert fast and in little memory; on anything else it
// gives up and the pugixml reader, which takes any XML, decides. Both give the same bytes for
// every text the streaming reader takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "transform/byte_sink.h"
#include "transform/transform.h"
#include "transform/xml_text_decoder.h"

namespace norvane {

// RTF bytes of document XML in the streaming reader's layout, or nullopt when it leaves it.
std::optional<std::string> ReadDocumentXmlStreaming(std::string_view xml_text,
                                                    XmlInput input = XmlInput::kUtf8);
// The same written into out, which may drain as it fills; false when the text leaves the layout
// (out then holds, or has drained, part of the bytes).
bool ReadDocumentXmlStreamingInto(std::string_view xml_text, XmlInput input, ByteSink& out);

// RTF bytes of any document XML, read through a pugixml tree.
RtfRendering ReadDocumentXmlTree(std::string_view xml_text, std::string& rtf);

}  // namespace norvane
