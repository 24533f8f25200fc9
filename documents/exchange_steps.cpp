/*
 * Implements the steps the document open and save routines share. Uploads and downloads take their
 * options from WatchedBy, so transfer progress reaches the context's user interface. Failed calls
 * are either warned about here or handed to context.tell_call when it is set. StoreWithDigest
 * wraps StoreOnServer and hashes the content on a second thread meanwhile, and FetchFromServer
 * feeds the arriving sinks into its options. OriginOf, RecordOrigin and DiscardWorkCopy keep a
 * work copy's server record in step with the copy itself. OpenWithOneRetry renews the application
 * once before reporting.
 */
#include "documents/exchange_steps.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <system_error>

#include "documents/progress_steps.h"
#include "platform/user_interface.h"
#include "platform/windows1252.h"
#include "protocol/request_builders.h"
#include "support/utilities.h"

namespace norvane::exchange {
void Warn(UserInterface& ui, const std::string& text) {
  ui.MessageBox(text, kExclamation);
}

bool CheckLocalName(UserInterface& ui, const std::string& name) {
  // The set of characters is built with an explicit length of 3 because a plain literal would end
  // at the NUL, leaving only "/\\" and letting a NUL through.
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
  if (!bad) return true;
  std::string shown = name;
  // A NUL in the name becomes '?' so the warning shows where it stood.
  std::replace(shown.begin(), shown.end(), '\0', '?');
  Warn(ui,
       "The name \"" + shown +
           "\" cannot be used for a file in the work folder: a name must not be empty, \".\" or "
           "\"..\", nor contain \"/\", \"\\\" or a NUL character.");
  return false;
}

CallOptions WatchedBy(const ExchangeContext& context) {
  CallOptions options;
  // The lambda holds a reference to context.ui, so the returned options must not outlive the
  // context.
  options.progress = [&ui = context.ui](const TransferProgress& p) { return ui.Progress(p); };
  return options;
}

bool StoreOnServer(const ExchangeContext& context, const std::string& content, DocTypeCode type,
                   std::uint64_t document_size) {
  CallOptions options = WatchedBy(context);
  options.document_size = document_size;
  const CallResult result =
      SendSaveFile(context.server, context.account, {context.server_dir, context.DocName, type},
                   content, std::move(options));
  // Any non-empty answer counts as stored. An empty one is sorted in order: cancellation first,
  // then an answered call with nothing in it (warned here), then a call with no answer (passed to
  // tell_call, or dropped when that is unset).
  if (!result.Answer().empty()) return true;
  if (result.kind == CallResult::Kind::kCancelled) {
    ReportCancelledSave(context);
    return false;
  }
  if (result.Answered()) {
    Warn(context.ui, "The document " + QuotedName(context.DocName) +
                         " was not stored on the Tavrel server: the server gave no answer.");
  } else if (context.tell_call) {
    context.tell_call(result);
  }
  return false;
}

std::optional<std::string> StoreWithDigest(const ExchangeContext& context,
                                           const std::string& content, DocTypeCode type,
                                           std::uint64_t document_size) {
  // The digest of a long document takes a while: it is worked out while the server receives
  // it. The content stays unchanged until the future is done (its destructor waits).
  std::future<std::string> digest;
  try {
    digest = std::async(std::launch::async, [&content] { return Sha256Hex(content); });
  } catch (const std::system_error&) {
    // No second thread now: the digest is worked out after the transfer.
  }
  if (!StoreOnServer(context, content, type, document_size)) return std::nullopt;
  // The future is invalid only when std::async threw, so the hash is then worked out here, after
  // the transfer.
  return digest.valid() ? digest.get() : Sha256Hex(content);
}

CallResult FetchFromServer(const ExchangeContext& context, DocumentForm form, ArrivingSinks sinks) {
  CallOptions options = WatchedBy(context);
  options.arriving = form;
  options.run_sink = sinks.run;
  options.text_sink = sinks.text;
  CallResult result =
      SendGetContent(context.server, context.account,
                     {context.server_dir, context.DocName, doctype::kContent}, options);
  // Only calls with no answer are told here; answered ones, even empty, return to the caller to
  // judge.
  if (!result.Answered() && context.tell_call) context.tell_call(result);
  return result;
}

ServerOrigin OriginOf(const ExchangeContext& context, DocTypeCode type, const std::string& digest) {
  return {context.account.domain,
          context.account.username,
          context.server_dir,
          context.DocName,
          type,
          digest};
}

bool RecordOrigin(UserInterface& ui, const std::string& path, const ServerOrigin& origin) {
  try {
    WriteOrigin(path, origin);
    return true;
  } catch (const std::exception& e) {
    ui.MessageBoxWithDetails(
        "Norvane could not note that " + QuotedName(origin.name) +
            " belongs to the Tavrel server: Save will keep it on this computer only. Use Save "
            "to Tavrel Server to store it there.",
        kExclamation, e.what());
    return false;
  }
}

void NoteTitleRefused(const std::exception& e) {
  std::cerr << "The office did not take the window title or saved state: " << e.what() << '\n';
}

void DiscardWorkCopy(const std::string& path) {
  std::error_code ignored;  // a copy that was never written needs no removing
  std::filesystem::remove(path, ignored);
  // The record is removed whether or not the file was there.
  RemoveOrigin(path);
}

std::string Win1252ToUtf8Moved(std::string&& bytes) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII reads the same in both encodings, so the bytes are returned as they are.
  if (ascii) return std::move(bytes);
  std::string utf8 = Win1252ToUtf8(bytes);
  // Swapping with an empty string releases the source buffer now, so a long text is not held twice
  // once converted.
  std::string().swap(bytes);
  return utf8;
}

void ReportFailure(UserInterface& ui, const std::string& what, const std::exception& e) {
  Warn(ui, what + ": " + e.what());
}

// The step first, then what renews it for the one retry: the order they run in.
bool OpenWithOneRetry(UserInterface& ui, const std::string& doc_name,
                      // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                      const std::function<void()>& step, const std::function<void()>& renew) {
  try {
    step();
    return true;
  } catch (const std::exception&) {
    // The program may have gone away since its object was made: try a new one, once.
  }
  // renew shares the second try block, so a renew that throws is reported just like a second
  // failure of step.
  try {
    renew();
    step();
    return true;
  } catch (const std::exception& e) {
    ReportFailure(ui, "The document " + QuotedName(doc_name) + " could not be opened", e);
    return false;
  }
}

}  // namespace norvane::exchange
