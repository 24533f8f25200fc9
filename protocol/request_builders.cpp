#include "protocol/request_builders.h"

#include <exception>
#include <memory>
#include <string_view>

#include "platform/user_interface.h"
#include "protocol/connector.h"
#include "protocol/listing.h"
#include "protocol/transport.h"
#include "protocol/xml_escaping.h"
#include "support/utilities.h"

namespace norvane {
namespace {

// Writes one element: literal pieces and attribute values, each value escaped.
class ElementWriter {
 public:
  explicit ElementWriter(std::string_view start) { text_.append(start); }
  ElementWriter& Attr(std::string_view name, std::string_view value) {
    text_.push_back(' ');
    text_.append(name);
    text_.append("=\"");
    xml::AppendEscapedAttribute(text_, value);
    text_.push_back('"');
    return *this;
  }
  ElementWriter& Attr(std::string_view name, DocTypeCode value) {
    return Attr(name, std::to_string(value));
  }
  std::string End(std::string_view end) {
    text_.append(end);
    return std::move(text_);
  }

 private:
  std::string text_;
};

// The four requests that name one entry share their first attributes.
ElementWriter EntryRequest(std::string_view element, const std::string& dir,
                           const std::string& name, DocTypeCode type, const std::string& username,
                           const std::string& password, std::string_view sid) {
  ElementWriter w(element);
  w.Attr("dir", dir).Attr("name", name).Attr("type", type);
  w.Attr("username", username).Attr("password", password);
  w.Attr("sid", sid).Attr("version", "2.0").Attr("vtype", kEdition);
  return w;
}

Connector& ServerConnector() {
  auto& connector = Transport().ServerConnector;
  if (!connector) connector = std::make_unique<Connector>();
  return *connector;
}

std::string EndpointURL() {
  ConnectionSource* source = Transport().Connection;
  return GetEndpointURL(source ? source->DomainText() : std::string());
}

// The failure path of every builder: say what went wrong, empty the folder chain, answer "".
std::string Fail(const char* what, const std::exception& e) {
  UI().MessageBox(std::string(what) + "\r\n" + e.what(), kOkOnly);
  if (ConnectionSource* source = Transport().Connection) source->ClearFolderChain();
  return "";
}

template <typename Body>
std::string Send(const char* failure_text, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return Fail(failure_text, e);
  }
}

}  // namespace

std::string GetFilesRequest(const std::string& dir, const std::string& username,
                            const std::string& password, DocTypeCode dtype) {
  ElementWriter w("<getFiles");
  w.Attr("dir", dir).Attr("username", username).Attr("password", password);
  w.Attr("sid", "").Attr("vid", "2.0").Attr("vtype", kEdition).Attr("dtype", dtype);
  return w.End("  />");
}

std::string DeleteRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                          const std::string& username, const std::string& password) {
  return EntryRequest("<delete", dir, name, type, username, password, "").End(" />");
}

std::string CreateFolderRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                                const std::string& username, const std::string& password) {
  return EntryRequest("<createFolder", dir, name, type, username, password, "").End("  />");
}

std::string GetContentRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                              const std::string& username, const std::string& password) {
  return EntryRequest("<getContent", dir, name, type, username, password, "635").End(" />");
}

std::string SaveFileRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                            const std::string& username, const std::string& password) {
  return EntryRequest("<saveFile", dir, name, type, username, password, "").End(" />");
}

std::string SendGetFiles(const std::string& dir, const std::string& username,
                         const std::string& password, DocTypeCode dtype) {
  const std::string request = GetFilesRequest(dir, username, password, dtype);
  return Send("The server's folder listing could not be read.", [&] {
    std::string answer =
        ServerConnector().SendRequest(EndpointURL(), request, "", kMaxListingReplyBytes);
    if (!answer.empty()) ParseListing(answer, Transport().LastListing);
    return answer;
  });
}

std::string SendDelete(const std::string& dir, const std::string& name, DocTypeCode type,
                       const std::string& username, const std::string& password) {
  const std::string request = DeleteRequest(dir, name, type, username, password);
  return Send("The entry could not be deleted on the server.",
              [&] { return ServerConnector().SendRequest(EndpointURL(), request); });
}

std::string SendCreateFolder(const std::string& dir, const std::string& name, DocTypeCode type,
                             const std::string& username, const std::string& password) {
  const std::string request = CreateFolderRequest(dir, name, type, username, password);
  return Send("The folder could not be created on the server.",
              [&] { return ServerConnector().SendRequest(EndpointURL(), request); });
}

std::string SendGetContent(const std::string& dir, const std::string& name, DocTypeCode type,
                           const std::string& username, const std::string& password) {
  const std::string request = GetContentRequest(dir, name, type, username, password);
  return Send("The document could not be fetched from the server.",
              [&] { return ServerConnector().SendRequest(EndpointURL(), request); });
}

std::string SendSaveFile(const std::string& dir, const std::string& name, DocTypeCode type,
                         const std::string& username, const std::string& password,
                         const std::string& content) {
  const std::string request = SaveFileRequest(dir, name, type, username, password);
  return Send("The document could not be stored on the server.",
              [&] { return ServerConnector().SendRequest(EndpointURL(), request, content); });
}

}  // namespace norvane
