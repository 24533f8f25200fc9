#include "server/request_dispatch.h"

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>

#include "server/server_fault.h"
#include "server/xml_text.h"

namespace tavrel {

namespace {

constexpr char kDone[] = "OK";

std::string_view Attribute(pugi::xml_node element, const char* name) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) {
    throw ServerFault(std::string("Missing attribute \"") + name + "\" in " + element.name(),
                      ServerFault::Code::kClient);
  }
  return attribute.value();
}

int DocumentType(pugi::xml_node element) {
  const std::string_view text = Attribute(element, "type");
  int type = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
  if (error != std::errc() || end != text.data() + text.size() ||
      (type != 100 && type != 200 && type != 300 && type != 400)) {
    throw ServerFault("Unsupported document type: \"" + std::string(text) + "\"");
  }
  return type;
}

}  // namespace

std::string BuildListing(const std::vector<StoreEntry>& entries) {
  std::string listing = "<files>";
  for (const StoreEntry& entry : entries) {
    listing += "<file name=\"";
    AppendEscapedAttribute(listing, entry.name);
    listing += "\" type=\"" + std::to_string(entry.type) + "\" access=\"" +
               std::to_string(kFullAccess) + "\"/>";
  }
  listing += "</files>";
  return listing;
}

Answer RequestDispatcher::Handle(std::string_view request, std::string_view content,
                                 std::string_view client_address) {
  if (request.size() > kMaxRequestBytes) {
    throw ServerFault(
        "Malformed request: longer than " + std::to_string(kMaxRequestBytes >> 10) + " KiB",
        ServerFault::Code::kClient);
  }
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(
      request.data(), request.size(), pugi::parse_default, pugi::encoding_utf8);
  const pugi::xml_node element = document.document_element();
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    elements += child.type() == pugi::node_element ? 1 : 0;
  }
  if (!parsed || elements != 1) {
    throw ServerFault(std::string("Malformed request: ") +
                          (parsed ? "expected exactly one element" : parsed.description()),
                      ServerFault::Code::kClient);
  }
  const LoginResult login = users_.Check(element.attribute("username").value(),
                                         element.attribute("password").value(), client_address);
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
  const std::string_view dir = Attribute(element, "dir");
  Answer answer;
  if (operation == "getFiles") {
    // dtype is not applied: the client filters, and its duplicate checks need every name.
    answer.text = BuildListing(store_.List(dir));
  } else if (operation == "delete") {
    store_.Delete(dir, Attribute(element, "name"));
    answer.text = kDone;
  } else if (operation == "createFolder") {
    store_.CreateFolder(dir, Attribute(element, "name"));
    answer.text = kDone;
  } else if (operation == "getContent") {
    answer.document.emplace(store_.Fetch(dir, Attribute(element, "name")));
  } else {  // saveFile
    store_.Store(dir, Attribute(element, "name"), DocumentType(element), content);
    answer.text = kDone;
  }
  return answer;
}

}  // namespace tavrel
