/*
 * Builds the requests that the server tests send, and reads the replies, using pugixml on both
 * sides. RequestElement writes the operation element, letting pugixml escape the attribute values.
 * Envelope puts that element as the text of ns1, which escapes it a second time, adds any content
 * as ns2, and rewrites carriage returns as character references. PostEnvelope posts a body to the
 * router path and collects the return text and faultstring. SoapCaller keeps one httplib client
 * and the user's credentials, and its named methods fill in the attribute set for each operation
 * before going through Call.
 */
#include "soap_test_client.h"

#include <pugixml.hpp>
#include <sstream>

namespace tavrel::testing {

namespace {

// format_raw adds no indentation or line breaks, so no whitespace enters the text nodes.
std::string Save(const pugi::xml_document& document, unsigned flags) {
  std::ostringstream out;
  document.save(out, "", flags, pugi::encoding_utf8);
  return out.str();
}

// pugixml leaves a carriage return raw in text, where an XML parser would turn it into a line
// feed; write it as a character reference the way careful clients do.
std::string ProtectCarriageReturns(const std::string& text) {
  std::string out;
  // This runs over the whole saved document. Since format_raw adds no line breaks, every CR it
  // finds came from the caller's values.
  for (char c : text) {
    if (c == '\r') {
      out += "&#13;";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string RequestElement(const std::string& operation, Attributes attributes) {
  pugi::xml_document document;
  pugi::xml_node element = document.append_child(operation.c_str());
  // Attributes are written in the order given, and an empty value gives name="".
  for (const auto& [name, value] : attributes) {
    element.append_attribute(name).set_value(value.c_str());
  }
  return Save(document, pugi::format_raw | pugi::format_no_declaration);
}

std::string Envelope(const std::string& request, const std::string& content) {
  pugi::xml_document document;
  pugi::xml_node envelope = document.append_child("SOAP-ENV:Envelope");
  envelope.append_attribute("xmlns:SOAP-ENV") = "http://schemas.xmlsoap.org/soap/envelope/";
  envelope.append_attribute("SOAP-ENV:encodingStyle") = "http://schemas.xmlsoap.org/soap/encoding/";
  envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/1999/XMLSchema-instance";
  envelope.append_attribute("xmlns:SOAP-ENC") = "http://schemas.xmlsoap.org/soap/encoding/";
  envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/1999/XMLSchema";
  pugi::xml_node call = envelope.append_child("SOAP-ENV:Body").append_child("method:sendRequest");
  call.append_attribute("xmlns:method") = "urn:xmladmin-request";
  // Every argument is typed xsd:string, as the client serializer writes it.
  auto add_argument = [&](const char* name, const std::string& text) {
    pugi::xml_node argument = call.append_child(name);
    argument.append_attribute("xsi:type") = "xsd:string";
    argument.text() = text.c_str();
  };
  add_argument("ns1", request);
  // An empty content is the same as none: no ns2 element is written.
  if (!content.empty()) add_argument("ns2", content);
  return ProtectCarriageReturns(Save(document, pugi::format_raw));
}

SoapReply PostEnvelope(httplib::Client& client, const std::string& body) {
  SoapReply reply;
  const httplib::Headers headers = {{"SOAPAction", "\"urn:xmladmin-request#sendRequest\""}};
  const auto result = client.Post("/servlet/XMLSOAPRouter", headers, body, "text/xml");
  // With no HTTP reply, status stays 0 and all the strings stay empty. A body that is not XML
  // keeps its status and body but leaves answer and fault empty.
  if (!result) return reply;
  reply.status = result->status;
  reply.body = result->body;
  pugi::xml_document document;
  if (document.load_string(reply.body.c_str())) {
    // Every return element found is joined into answer. A missing faultstring selects an empty
    // node, whose text is "".
    for (pugi::xpath_node found : document.select_nodes("//return")) {
      reply.answer += found.node().text().get();
    }
    reply.fault = document.select_node("//faultstring").node().text().get();
  }
  return reply;
}

SoapCaller::SoapCaller(const ScratchServer& server)
    : user_(server.user()), password_(server.password()), client_(server.base_url()) {
  // An empty certificate path means plain HTTP. Otherwise the client trusts only that certificate,
  // and verification is switched on.
  if (!server.certificate().empty()) {
    client_.set_ca_cert_path(server.certificate().string());
    client_.enable_server_certificate_verification(true);
  }
}

// A swapped address, user or password fails the first call of every test that builds one.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
SoapCaller::SoapCaller(const std::string& base_url, std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)), client_(base_url) {}

SoapReply SoapCaller::Call(const std::string& operation, Attributes attributes,
                           const std::string& content) {
  // Credentials are not added here; the named methods below put them into the attributes, and
  // callers of Call pass their own.
  return PostEnvelope(client_, Envelope(RequestElement(operation, attributes), content));
}

SoapReply SoapCaller::GetFiles(const std::string& dir) {
  return Call("getFiles", {{"dir", dir},
                           {"username", user_},
                           {"password", password_},
                           {"sid", ""},
                           {"vid", "2.0"},
                           {"vtype", "Standard"},
                           {"dtype", "0"}});
}

SoapReply SoapCaller::CreateFolder(const std::string& dir, const std::string& name) {
  return Call(
      "createFolder",
      {{"dir", dir}, {"name", name}, {"type", "1"}, {"username", user_}, {"password", password_}});
}

SoapReply SoapCaller::Delete(const std::string& dir, const std::string& name, int type) {
  return Call("delete", {{"dir", dir},
                         {"name", name},
                         {"type", std::to_string(type)},
                         {"username", user_},
                         {"password", password_}});
}

SoapReply SoapCaller::GetContent(const std::string& dir, const std::string& name) {
  // Sends a fixed type of 2 and a fixed sid, whatever type the document was saved with.
  return Call("getContent", {{"dir", dir},
                             {"name", name},
                             {"type", "2"},
                             {"username", user_},
                             {"password", password_},
                             {"sid", "635"}});
}

SoapReply SoapCaller::SaveFile(const std::string& dir, const std::string& name, int type,
                               const std::string& content) {
  // The content travels as ns2, so an empty content sends no ns2 at all.
  return Call("saveFile",
              {{"dir", dir},
               {"name", name},
               {"type", std::to_string(type)},
               {"username", user_},
               {"password", password_}},
              content);
}

}  // namespace tavrel::testing
