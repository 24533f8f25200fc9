// Tree reader of document XML: any well-formed text, through pugixml.
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "transform/byte_sink.h"
#include "transform/document_xml_readers.h"
#include "transform/xml_text_decoder.h"
#include "transform/xml_tree_walk.h"

namespace norvane {
namespace {

// Raw text and attribute values are kept (no parse_escapes): XmlTextDecoder resolves the
// references, as the streaming reader does, and refuses what XML forbids but pugixml lets
// through. Attribute values keep TAB as TAB (no parse_wconv_attribute), so a tab in a control
// word survives. Whitespace-only text is kept (parse_ws_pcdata): inside a D element it is
// document text. No DTD is read and no external entity resolved: pugixml does neither.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_eol | pugi::parse_ws_pcdata;

bool IsNamed(const pugi::xml_node& node, const char* name) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// A group the RTF file never closed: it gets no closing brace.
bool IsUnclosedGroup(const pugi::xml_node& group) {
  return std::strcmp(group.attribute("unclosed").value(), "1") == 0;
}

// Checks every text and attribute value of the tree, written or not, for what XML forbids.
bool ValuesAreWellFormed(const pugi::xml_document& document) {
  for (pugi::xml_node node = document.first_child(); node; node = NextInWalk(node, document)) {
    if (node.type() == pugi::node_pcdata && !XmlTextDecoder::IsWellFormed(node.value(), false)) {
      return false;
    }
    for (const pugi::xml_attribute& attribute : node.attributes()) {
      if (!XmlTextDecoder::IsWellFormed(attribute.value(), true)) return false;
    }
  }
  return true;
}

class TreeWriter {
 public:
  explicit TreeWriter(std::size_t estimate) : out_(estimate), decoder_(out_) {}

  // Writes the content of the Document element.
  std::string WriteChildNodes(const pugi::xml_node& document_element) {
    pugi::xml_node node = document_element.first_child();
    while (node) {
      bool descend = false;
      if (IsNamed(node, "G")) {
        out_.Put('{');
        descend = true;
      } else if (IsNamed(node, "C")) {
        for (const pugi::xml_attribute& attribute : node.attributes()) {
          if (std::strcmp(attribute.name(), "id") == 0) decoder_.Append(attribute.value(), true);
        }
      } else if (IsNamed(node, "D")) {
        AppendText(node);
      }
      if (descend && node.first_child()) {
        node = node.first_child();
        continue;
      }
      if (IsNamed(node, "G") && !IsUnclosedGroup(node)) out_.Put('}');
      // Climb out of finished groups, closing each.
      while (!node.next_sibling()) {
        node = node.parent();
        if (node == document_element) return out_.Take();
        if (!IsUnclosedGroup(node)) out_.Put('}');
      }
      node = node.next_sibling();
    }
    return out_.Take();
  }

 private:
  // All text inside a D element, nested elements included, in document order.
  void AppendText(const pugi::xml_node& element) {
    for (pugi::xml_node node = element.first_child(); node; node = NextInWalk(node, element)) {
      if (node.type() == pugi::node_pcdata) decoder_.Append(node.value(), false);
      if (node.type() == pugi::node_cdata) decoder_.AppendLiteral(node.value());
    }
  }

  ByteSink out_;
  XmlTextDecoder decoder_;
};

}  // namespace

RtfRendering ReadDocumentXmlTree(std::string_view xml_text, std::string& rtf) {
  rtf.clear();
  // XML allows no NUL anywhere; pugixml's in-place parser can stop at one and take the rest.
  if (std::memchr(xml_text.data(), 0, xml_text.size()) != nullptr)
    return RtfRendering::kNotWellFormed;
  // pugixml parses in place; it gets its own copy of the text.
  auto buffer = std::make_unique_for_overwrite<char[]>(xml_text.size() + 1);
  std::memcpy(buffer.get(), xml_text.data(), xml_text.size());
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer_inplace(
      buffer.get(), xml_text.size(), kParseOptions, pugi::encoding_utf8);
  if (!parsed) return RtfRendering::kNotWellFormed;

  // pugixml accepts several top-level elements; XML allows one.
  pugi::xml_node root;
  for (const pugi::xml_node& node : document.children()) {
    if (node.type() != pugi::node_element) continue;
    if (root) return RtfRendering::kNotWellFormed;
    root = node;
  }
  if (!ValuesAreWellFormed(document)) return RtfRendering::kNotWellFormed;
  if (!IsNamed(root, "Document")) return RtfRendering::kNoDocument;
  rtf = TreeWriter(xml_text.size()).WriteChildNodes(root);
  return RtfRendering::kRendered;
}

}  // namespace norvane
