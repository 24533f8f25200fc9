#include "server/soap_envelope.h"

#include <algorithm>
#include <cstring>

#include "server/request_dispatch.h"
#include "server/server_fault.h"
#include "server/xml_text.h"
#include "transform/xml_escaping.h"

namespace tavrel {

namespace xml = norvane::xml;

namespace {

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

std::string_view LocalName(pugi::xml_node node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace URI of an element, from the nearest xmlns declaration of its prefix.
std::string_view NamespaceOf(pugi::xml_node node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  for (pugi::xml_node at = node; at.type() == pugi::node_element; at = at.parent()) {
    if (const pugi::xml_attribute uri = at.attribute(declaration.c_str())) return uri.value();
  }
  return {};
}

pugi::xml_node ChildElement(pugi::xml_node parent, std::string_view local_name) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && LocalName(child) == local_name) return child;
  }
  return {};
}

// The character data of an argument element, in pieces: text has its references decoded here,
// once, and keeps its real length; CDATA sections are taken as written; a piece standing for a
// diverted run is that run's text in file.
DocumentText ArgumentText(pugi::xml_node argument, const char* base,
                          const std::vector<DivertedRun>& runs, int file) {
  DocumentText text;
  for (pugi::xml_node child : argument.children()) {
    if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
    const auto at = static_cast<std::uint64_t>(child.value() - base);
    const auto run =
        std::lower_bound(runs.begin(), runs.end(), at,
                         [](const DivertedRun& r, std::uint64_t o) { return r.at < o; });
    if (run != runs.end() && run->at == at) {
      text.AddFile(file, run->offset, run->size, run->has_nul);
    } else if (child.type() == pugi::node_pcdata) {
      text.AddMemory(DecodeReferencesInPlace(const_cast<char*>(child.value())));
    } else {
      text.AddMemory(child.value());
    }
  }
  return text;
}

ServerFault MalformedCall(const std::string& why) {
  return ServerFault("Malformed SOAP request: " + why, ServerFault::Code::kClient);
}

// Decodes the references of every attribute value in place. The namespace checks compare these
// values as C strings, so one that decodes to U+0000 is refused rather than cut short.
void DecodeAttributes(pugi::xml_node root) {
  for (pugi::xml_node node = root; node;) {
    for (pugi::xml_attribute attribute : node.attributes()) {
      const char* raw = attribute.value();
      if (DecodeReferencesInPlace(const_cast<char*>(raw)).size() != std::strlen(raw)) {
        throw MalformedCall("control character U+0000 is not allowed");
      }
    }
    // Depth first through the elements; the scan before parsing bounds their number.
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    node = node == root ? pugi::xml_node() : node.next_sibling();
  }
}

}  // namespace

SoapCall::SoapCall(std::string& body, const std::vector<DivertedRun>& runs, int file) {
  // Line ends are kept as sent (no normalisation), so documents keep their carriage returns
  // even from clients that do not write them as character references; whitespace-only text is
  // kept because it may be a whole document. References are decoded by this class rather than
  // the parser, which would cut a value short at a decoded U+0000 without telling.
  constexpr unsigned kFlags =
      (pugi::parse_default & ~pugi::parse_eol & ~pugi::parse_escapes) | pugi::parse_ws_pcdata;
  const pugi::xml_parse_result parsed =
      document_.load_buffer_inplace(body.data(), body.size(), kFlags);
  if (!parsed) throw MalformedCall(std::string("not well-formed XML: ") + parsed.description());
  DecodeAttributes(document_.document_element());

  const pugi::xml_node envelope = document_.document_element();
  if (LocalName(envelope) != "Envelope" || NamespaceOf(envelope) != kEnvelopeNamespace) {
    throw MalformedCall("no SOAP 1.1 Envelope");
  }
  const pugi::xml_node body_element = ChildElement(envelope, "Body");
  if (!body_element || NamespaceOf(body_element) != kEnvelopeNamespace) {
    throw MalformedCall("no SOAP Body");
  }
  const pugi::xml_node call = body_element.find_child(
      [](pugi::xml_node child) { return child.type() == pugi::node_element; });
  if (!call || LocalName(call) != "sendRequest" || NamespaceOf(call) != kMethodNamespace) {
    throw ServerFault("Unknown method: only sendRequest of urn:xmladmin-request is served",
                      ServerFault::Code::kClient);
  }
  const pugi::xml_node request = ChildElement(call, "ns1");
  if (!request) throw MalformedCall("sendRequest without its ns1 argument");
  const DocumentText request_text = ArgumentText(request, body.data(), runs, file);
  if (const auto single = request_text.Single()) {
    request_ = *single;
  } else {
    // Past the longest request allowed, the rest cannot matter: it is refused for its length.
    joined_request_ = request_text.Read(kMaxRequestBytes + 1);
    request_ = joined_request_;
  }
  if (const pugi::xml_node content = ChildElement(call, "ns2")) {
    content_ = ArgumentText(content, body.data(), runs, file);
  }
}

std::string_view SoapReplyHead() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
         " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\""
         " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\">"
         "<SOAP-ENV:Body>"
         "<ns1:sendRequestResponse xmlns:ns1=\"urn:xmladmin-request\""
         " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
         "<return xsi:type=\"xsd:string\">";
}

std::string_view SoapReplyTail() {
  return "</return></ns1:sendRequestResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string BuildSoapReply(std::string_view answer) {
  std::string reply;
  reply.reserve(SoapReplyHead().size() + answer.size() + answer.size() / 8 +
                SoapReplyTail().size());
  reply += SoapReplyHead();
  xml::AppendEscapedText(reply, answer, xml::Controls::kAsReferences);
  reply += SoapReplyTail();
  return reply;
}

std::string BuildSoapFault(const SoapFaultTexts& fault) {
  std::string reply =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:";
  reply += fault.faultcode;
  reply += "</faultcode><faultstring>";
  xml::AppendEscapedText(reply, fault.faultstring, xml::Controls::kAsReferences);
  reply += "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return reply;
}

}  // namespace tavrel
