/*
 * Builds the five request elements as strings and sends them. ElementWriter appends literal pieces
 * and escaped attribute values into one string. EntryRequest writes the attributes shared by the
 * four entry requests, and each builder picks its closing text. Send wraps a
 * Connector::SendRequest call and turns any std::exception into kStepFailed. SendGetFiles also
 * caps the reply size and parses the listing, and SendSaveFile passes the content through the call
 * options.
 */
#include "protocol/request_builders.h"

#include <exception>
#include <string_view>

#include "protocol/xml_escaping.h"
#include "support/utilities.h"

namespace norvane {
namespace {

// Writes one element: literal pieces and attribute values, each value escaped.
class ElementWriter {
 public:
  // start is written unescaped, so only literal tag openings such as "<getFiles" belong here.
  explicit ElementWriter(std::string_view start) { text_.append(start); }
  // An attribute as written: its name, then its value.
  // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
  ElementWriter& Attr(std::string_view name, std::string_view value) {
    // Only the value is escaped; the name is written as given. Returning *this lets calls chain.
    text_.push_back(' ');
    text_.append(name);
    text_.append("=\"");
    xml::AppendEscapedAttribute(text_, value);
    text_.push_back('"');
    return *this;
  }
  ElementWriter& Attr(std::string_view name, DocTypeCode value) {
    // The code is written as its std::to_string decimal text and then escaped like any other
    // value.
    return Attr(name, std::to_string(value));
  }
  std::string End(std::string_view end) {
    text_.append(end);
    // text_ is moved out, so End is the writer's last call.
    return std::move(text_);
  }

 private:
  std::string text_;
};

// The four requests that name one entry share their first attributes.
ElementWriter EntryRequest(std::string_view element, const ServerEntry& entry,
                           const ServerAccount& account, std::string_view sid) {
  // Attribute order is fixed here for all four requests: dir, name, type, username, password, sid,
  // version, vtype.
  ElementWriter w(element);
  w.Attr("dir", entry.dir).Attr("name", entry.name).Attr("type", entry.type);
  w.Attr("username", account.username).Attr("password", account.password);
  w.Attr("sid", sid).Attr("version", "2.0").Attr("vtype", kEdition);
  return w;
}

// Runs body; anything it throws becomes kStepFailed, whose text says what failed and why.
template <typename Body>
CallResult Send(const char* failure_text, Body body) {
  try {
    // Only exceptions derived from std::exception are caught; any other kind leaves Send.
    return body();
  } catch (const std::exception& e) {
    // The result text is failure_text, then CR LF, then the exception's message.
    return CallResult::Of(CallResult::Kind::kStepFailed,
                          std::string(failure_text) + "\r\n" + e.what());
  }
}

// Sends request, whose answer needs no reading of its own.
CallResult SendAsIs(const Connector& connector, const ServerAccount& account,
                    const std::string& request, const CallOptions& options,
                    const char* failure_text) {
  return Send(failure_text, [&] {
    // The request was built by the caller, so only the sending itself runs inside Send's try.
    return connector.SendRequest(GetEndpointURL(account.domain), request, options);
  });
}

}  // namespace

std::string GetFilesRequest(const std::string& dir, const ServerAccount& account,
                            DocTypeCode dtype) {
  ElementWriter w("<getFiles");
  w.Attr("dir", dir).Attr("username", account.username).Attr("password", account.password);
  // getFiles carries vid where the entry requests carry version, and it always sends an empty sid.
  w.Attr("sid", "").Attr("vid", "2.0").Attr("vtype", kEdition).Attr("dtype", dtype);
  return w.End("  />");
}

std::string DeleteRequest(const ServerEntry& entry, const ServerAccount& account) {
  return EntryRequest("<delete", entry, account, "").End(" />");
}

std::string CreateFolderRequest(const ServerEntry& entry, const ServerAccount& account) {
  return EntryRequest("<createFolder", entry, account, "").End("  />");
}

std::string GetContentRequest(const ServerEntry& entry, const ServerAccount& account) {
  return EntryRequest("<getContent", entry, account, "635").End(" />");
}

std::string SaveFileRequest(const ServerEntry& entry, const ServerAccount& account) {
  return EntryRequest("<saveFile", entry, account, "").End(" />");
}

CallResult SendGetFiles(const Connector& connector, const ServerAccount& account,
                        const std::string& dir, DocTypeCode dtype, Listing& listing,
                        CallOptions options) {
  const std::string request = GetFilesRequest(dir, account, dtype);
  // options is a copy, so the cap applies to this call alone.
  options.reply_cap = kMaxListingReplyBytes;
  return Send("The server's folder listing could not be read.", [&] {
    CallResult result = connector.SendRequest(GetEndpointURL(account.domain), request, options);
    // An empty or unanswered reply leaves listing untouched. A throw from ParseListing is caught
    // by Send and gives kStepFailed.
    if (result.Answered() && !result.text.empty()) ParseListing(result.text, listing);
    return result;
  });
}

CallResult SendDelete(const Connector& connector, const ServerAccount& account,
                      const ServerEntry& entry, const CallOptions& options) {
  // The four SendAsIs wrappers differ only in their request and failure text.
  return SendAsIs(connector, account, DeleteRequest(entry, account), options,
                  "The entry could not be deleted on the server.");
}

CallResult SendCreateFolder(const Connector& connector, const ServerAccount& account,
                            const ServerEntry& entry, const CallOptions& options) {
  return SendAsIs(connector, account, CreateFolderRequest(entry, account), options,
                  "The folder could not be created on the server.");
}

CallResult SendGetContent(const Connector& connector, const ServerAccount& account,
                          const ServerEntry& entry, const CallOptions& options) {
  return SendAsIs(connector, account, GetContentRequest(entry, account), options,
                  "The document could not be fetched from the server.");
}

CallResult SendSaveFile(const Connector& connector, const ServerAccount& account,
                        const ServerEntry& entry, std::string_view content, CallOptions options) {
  const std::string request = SaveFileRequest(entry, account);
  // content is only viewed, and the call runs inside Send before this function returns, so the
  // caller's content stays in use throughout.
  options.content = content;
  return Send("The document could not be stored on the server.", [&] {
    return connector.SendRequest(GetEndpointURL(account.domain), request, options);
  });
}

}  // namespace norvane
