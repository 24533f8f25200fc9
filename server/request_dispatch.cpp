/*
 * Turns one XML request into one store call. Handle rejects oversized or NUL-holding text, parses
 * it with pugixml's reference decoding turned off, and decodes attribute references itself. It
 * then checks the login through users_ and runs one of five operations on store_. An answer is
 * either a short text (a listing or "OK") or an opened document to stream. Failures are
 * ServerFaults whose text goes to the client.
 */
#include "server/request_dispatch.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "server/server_fault.h"
#include "server/server_log.h"
#include "server/xml_text.h"
#include "transform/xml_escaping.h"

namespace tavrel {

namespace xml = norvane::xml;

namespace {

constexpr char kDone[] = "OK";

// The attributes of the request element with their references decoded, each measured by its
// real length: a value may hold U+0000, which the checks further on must see.
class DecodedAttributes {
 public:
  // The stored views point into the parsed document, so this object must not outlive element's
  // document.
  explicit DecodedAttributes(pugi::xml_node element) : element_(element) {
    for (pugi::xml_attribute attribute : element.attributes()) {
      values_.emplace_back(attribute.name(),
                           DecodeReferencesInPlace(const_cast<char*>(attribute.value())));
    }
  }

  // The value, or nothing when the attribute is absent.
  std::optional<std::string_view> Find(std::string_view name) const {
    // A linear scan in attribute order; the first attribute with a matching name wins.
    for (const auto& [key, value] : values_) {
      if (key == name) return value;
    }
    return std::nullopt;
  }

  std::string_view Required(std::string_view name) const {
    if (const auto value = Find(name)) return *value;
    throw ServerFault("Missing attribute \"" + std::string(name) + "\" in " + element_.name(),
                      ServerFault::Code::kClient);
  }

 private:
  pugi::xml_node element_;
  std::vector<std::pair<std::string_view, std::string_view>> values_;
};

int DocumentType(const DecodedAttributes& attributes) {
  const std::string_view text = attributes.Required("type");
  int type = 0;
  // The whole value must be consumed: "100 " or "1e2" stop early and are refused. Leading spaces
  // and '+' are refused as well, because from_chars does not accept them.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
  if (error != std::errc() || end != text.data() + text.size() ||
      (type != 100 && type != 200 && type != 300 && type != 400)) {
    // Quoted printable: the value may hold any byte, the fault text must stay well-formed.
    throw ServerFault("Unsupported document type: \"" + Printable(text) + "\"");
  }
  return type;
}

// XML cannot carry U+0000, and a stored document holding one would be cut short by any reader.
void CheckDocumentText(const DocumentText& content) {
  if (content.HasNul()) {
    throw ServerFault("Invalid document text: control character U+0000 is not allowed");
  }
}

}  // namespace

// Escaping controls as references keeps the listing well-formed for any byte in a name. Every
// entry reports kFullAccess, and an empty list gives "<files></files>".
std::string BuildListing(const std::vector<StoreEntry>& entries) {
  std::string listing = "<files>";
  for (const StoreEntry& entry : entries) {
    listing += "<file name=\"";
    xml::AppendEscapedAttribute(listing, entry.name, xml::Controls::kAsReferences);
    listing += "\" type=\"" + std::to_string(entry.type) + "\" access=\"" +
               std::to_string(kFullAccess) + "\"/>";
  }
  listing += "</files>";
  return listing;
}

Answer RequestDispatcher::Handle(std::string_view request, const DocumentText& content,
                                 std::string_view client_address, CallInfo* info) {
  // A null info lets callers ignore the call details; filling a local copy keeps the code below
  // free of null checks.
  CallInfo unused;
  CallInfo& call = info != nullptr ? *info : unused;
  // kMaxRequestBytes >> 10 states the limit in KiB in the fault text.
  if (request.size() > kMaxRequestBytes) {
    throw ServerFault(
        "Malformed request: longer than " + std::to_string(kMaxRequestBytes >> 10) + " KiB",
        ServerFault::Code::kClient);
  }
  // The parser would stop reading at a NUL without saying so.
  if (request.find('\0') != std::string_view::npos) {
    throw ServerFault("Malformed request: control character U+0000 is not allowed",
                      ServerFault::Code::kClient);
  }
  pugi::xml_document document;
  // With parse_escapes masked out, pugixml leaves references as written, so DecodedAttributes can
  // decode them and keep any U+0000 they produce.
  const pugi::xml_parse_result parsed =
      document.load_buffer(request.data(), request.size(),
                           pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_utf8);
  const pugi::xml_node element = document.document_element();
  // Only element children are counted, so comments or processing instructions beside the root do
  // not matter; zero or two roots are refused.
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    elements += child.type() == pugi::node_element ? 1 : 0;
  }
  if (!parsed || elements != 1) {
    throw ServerFault(std::string("Malformed request: ") +
                          (parsed ? "expected exactly one element" : parsed.description()),
                      ServerFault::Code::kClient);
  }
  const DecodedAttributes attributes(element);
  call.operation = element.name();
  // The login is checked before the operation name is, so bad credentials on an unknown operation
  // get the login fault. A missing username or password is passed on as an empty string.
  call.user = attributes.Find("username").value_or("");
  const LoginResult login = users_.Check(attributes.Find("username").value_or(""),
                                         attributes.Find("password").value_or(""), client_address);
  call.login = login.outcome;
  // Only kAccepted goes on; each refusing outcome listed here ends the call with a fault the
  // client sees.
  switch (login.outcome) {
    case LoginOutcome::kAccepted:
      break;
    case LoginOutcome::kRefused:
      throw ServerFault("Invalid user name or password");
    case LoginOutcome::kBackingOff:
      throw ServerFault("Too many failed logins; try again in " +
                        std::to_string(login.retry_after.count()) + " s");
    case LoginOutcome::kBusy:
      throw ServerFault("The server is busy checking passwords; try again later");
  }

  const std::string_view operation = element.name();
  constexpr std::string_view kOperations[] = {"getFiles", "delete", "createFolder", "getContent",
                                              "saveFile"};
  if (std::find(std::begin(kOperations), std::end(kOperations), operation) ==
      std::end(kOperations)) {
    throw ServerFault("Unknown operation: \"" + std::string(operation) + "\"");
  }
  // Every operation needs dir, so it is required once here, before dispatch.
  const std::string_view dir = attributes.Required("dir");
  Answer answer;
  if (operation == "getFiles") {
    // dtype is not applied: the client filters, and its duplicate checks need every name.
    answer.text = BuildListing(store_.List(dir));
  } else if (operation == "delete") {
    store_.Delete(dir, attributes.Required("name"));
    answer.text = kDone;
  } else if (operation == "createFolder") {
    store_.CreateFolder(dir, attributes.Required("name"));
    answer.text = kDone;
  } else if (operation == "getContent") {
    answer.document.emplace(store_.Fetch(dir, attributes.Required("name")));
  } else {  // saveFile
    // Name, type and text are checked in that order, and nothing reaches the store unless all
    // three pass.
    const std::string_view name = attributes.Required("name");
    const int type = DocumentType(attributes);
    CheckDocumentText(content);
    store_.Store(dir, name, type, content);
    answer.text = kDone;
  }
  return answer;
}

}  // namespace tavrel
