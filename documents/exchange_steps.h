// Steps the open and save routines of every document type share: the local-name check, the
// upload that tells the user when it failed, and the Windows-1252 / UTF-8 boundary of document
// texts.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "documents/server_origin.h"
#include "documents/session.h"
#include "platform/user_interface.h"
#include "protocol/call_result.h"
#include "protocol/connector.h"
#include "support/doc_types.h"

namespace norvane {

namespace exchange {

// A message box on ui with the exclamation icon and no title of its own.
void Warn(UserInterface& ui, const std::string& text);

// True when name can be a file directly inside a work folder: not empty, not "." or "..", and
// without "/", "\\" or NUL. Otherwise tells the user on ui and returns false.
bool CheckLocalName(UserInterface& ui, const std::string& name);

// The options of the context's server calls: their progress goes to its user interface.
CallOptions WatchedBy(const ExchangeContext& context);

// Sends content (never empty) with saveFile to the context's folder and name; true when the
// server answered. Its progress counts in document_size, the document's own size (0 unknown).
// A call that ended without an answer goes to context.tell_call; an empty answer is a failed
// save the user is told of; a cancelled one says so in the context's status line.
bool StoreOnServer(const ExchangeContext& context, const std::string& content, DocTypeCode type,
                   std::uint64_t document_size = 0);

// StoreOnServer, with the SHA-256 of content worked out on a second thread while the content
// travels: its digest when the server stored it, nullopt otherwise (already reported). Throws
// what Sha256Hex throws, once the server has answered.
std::optional<std::string> StoreWithDigest(const ExchangeContext& context,
                                           const std::string& content, DocTypeCode type,
                                           std::uint64_t document_size = 0);

// Who takes a reply while it arrives: its long run of plain text and its long text, decoded
// (CallOptions::run_sink, text_sink); nullptr: nobody.
struct ArrivingSinks {
  soap::ArrivingSink* run = nullptr;
  soap::ArrivingSink* text = nullptr;
};

// getContent (type 2) of the context's folder and name; a result without an answer has gone to
// context.tell_call. Its progress counts the document in its own size, as form says it travels.
CallResult FetchFromServer(const ExchangeContext& context, DocumentForm form,
                           ArrivingSinks sinks = {});

// UTF-8 form of Windows-1252 bytes; an ASCII text is moved, not copied.
std::string Win1252ToUtf8Moved(std::string&& bytes);

// Tells the user on ui that what failed, and why: "what: reason".
void ReportFailure(UserInterface& ui, const std::string& what, const std::exception& e);

// The open step of a downloaded document: runs step; when it throws, renew() makes a new
// application object and step runs once more. A second failure (or a failing renew) is told to
// the user on ui. True when the document was opened.
bool OpenWithOneRetry(UserInterface& ui, const std::string& doc_name,
                      const std::function<void()>& step, const std::function<void()>& renew);

// The record of a work copy the context's exchange moved: the context's server, user, folder
// and name, type and the digest of the content as it was received or sent.
ServerOrigin OriginOf(const ExchangeContext& context, DocTypeCode type, const std::string& digest);

// Writes origin as the record of the work copy at path; when that fails the user is told on ui
// that Save will not store the document on the server. False then.
bool RecordOrigin(UserInterface& ui, const std::string& path, const ServerOrigin& origin);

// Writes to standard error that the office refused a window title or saved state.
void NoteTitleRefused(const std::exception& e);

// Puts ServerTitle(origin) on the document's window; a window that refuses keeps its title,
// and the reason goes to standard error (a title is no reason to fail an exchange).
template <typename Document>
void ShowServerTitle(Document& document, const ServerOrigin& origin) {
  try {
    document.SetTitle(ServerTitle(origin));
  } catch (const std::exception& e) {
    NoteTitleRefused(e);
  }
}

// After the server stored the document saved in the work folder as localName, whose content
// has the SHA-256 digest: records its origin, shows its server title, marks it saved, and
// hands the digest to context.stored_digest. Failures of the last two go to standard error
// only: the document is stored.
template <typename Document>
void AfterStored(const ExchangeContext& context, const std::string& local_name, Document& document,
                 DocTypeCode type, const std::string& digest) {
  const ServerOrigin origin = OriginOf(context, type, digest);
  RecordOrigin(context.ui, context.work_folder + local_name, origin);
  ShowServerTitle(document, origin);
  try {
    document.SetModified(false);
  } catch (const std::exception& e) {
    NoteTitleRefused(e);
  }
  if (context.stored_digest) *context.stored_digest = origin.digest;
}

// Removes a work copy whose document did not open (and its record); nothing when absent.
void DiscardWorkCopy(const std::string& path);

}  // namespace exchange
}  // namespace norvane
