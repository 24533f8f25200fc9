#include "protocol/http_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/user_interface.h"
#include "protocol/reply_text_counter.h"
#include "protocol/soap_envelope.h"
#include "support/utilities.h"

namespace norvane {
namespace {

constexpr long kConnectTimeoutSeconds = 30;

struct Transfer {
  CURL* curl = nullptr;
  std::uint64_t max_bytes = 0;
  std::string body;
  bool reserved = false;
  bool cancelled = false;
  bool too_large = false;
  // The document the reply carries, counted in its own size as it arrives (kNone: not counted).
  DocumentForm form = DocumentForm::kNone;
  ReplyTextCounter text;
  const TransferWatch* watch = nullptr;
  std::exception_ptr ui_error;  // thrown by the observer; rethrown after the transfer
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  try {
    if (!t.reserved) {
      t.reserved = true;
      // An announced length within the limit is reserved at once; curl has already refused
      // one beyond it.
      curl_off_t length = -1;
      if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length > 0 && static_cast<std::uint64_t>(length) <= t.max_bytes) {
        t.body.reserve(static_cast<size_t>(length));
      }
    }
    // A reply without a length, or longer than it said, stops at the limit.
    if (n > t.max_bytes - t.body.size()) {
      t.too_large = true;
      return 0;
    }
    t.body.append(data, n);
    if (t.form != DocumentForm::kNone) t.text.Feed(std::string_view(data, n));
    if (t.watch->arrived) t.watch->arrived(t.body);
  } catch (const std::bad_alloc&) {
    return 0;  // ends the transfer as a failure
  }
  return n;
}

// libcurl's CURLOPT_XFERINFOFUNCTION signature.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  TransferProgress p;
  p.sent = static_cast<std::uint64_t>(ulnow);
  p.send_total = static_cast<std::uint64_t>(ultotal);
  p.received = static_cast<std::uint64_t>(dlnow);
  p.receive_total = static_cast<std::uint64_t>(dltotal);
  p.document_size = t.watch->document_size;
  if (t.form != DocumentForm::kNone) {
    p.receiving_document = true;
    const std::uint64_t characters = t.text.Characters();
    // Four Base64 characters carry three bytes.
    p.document_received = t.form == DocumentForm::kBase64 ? characters / 4 * 3 : characters;
  }
  try {
    if (!t.watch->progress || t.watch->progress(p)) return 0;
    t.cancelled = true;
  } catch (...) {
    t.ui_error = std::current_exception();
  }
  return 1;  // aborts the transfer
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The line that says why a transfer failed, where the user can act on it; else "".
std::string FailureReason(CURLcode code, const Transfer& t, const ReplyLimits& limits,
                          const char* curl_text) {
  if (t.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    return "The reply is larger than " + std::to_string(limits.max_bytes) +
           " bytes, the most this request may receive.";
  }
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      if (std::string_view(curl_text).starts_with("Operation too slow")) {
        return "The transfer moved fewer than " + std::to_string(limits.floor_bytes_per_second) +
               " bytes a second for " + std::to_string(limits.floor_seconds) +
               " seconds and was given up.";
      }
      return curl_easy_strerror(code);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return std::string("The server's certificate was not accepted: ") + curl_text;
    default:
      // libcurl's fixed text for the code: the same words for the same failure every time.
      return curl_easy_strerror(code);
  }
}

// Hands libcurl the next bytes of a streamed body.
size_t OnUpload(char* buffer, size_t size, size_t count, void* user) {
  const auto& body = *static_cast<const StreamedBody*>(user);
  try {
    return body.read(buffer, size * count);
  } catch (...) {
    return CURL_READFUNC_ABORT;
  }
}

}  // namespace

HttpOutcome PostSoapMessage(const std::string& url, const StreamedBody& body,
                            const ReplyLimits& limits, const TransferWatch& watch) {
  InitCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {};
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const char* h : {"Content-Type: text/xml; charset=utf-8", soap::kSoapActionHeader,
                        "Expect:"}) {  // no 100-continue round trip before a large body
    curl_slist* grown = curl_slist_append(headers.get(), h);
    if (!grown) return {};
    static_cast<void>(headers.release());  // the old head is part of grown now
    headers.reset(grown);
  }

  Transfer t;
  t.curl = c;
  t.max_bytes = limits.max_bytes;
  t.watch = &watch;
  t.form = watch.arriving;
  char curl_text[CURL_ERROR_SIZE] = "";
  const std::string ca_file = GetRegString("Software\\Belvano\\Norvane", "CAFile");

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // The body is read as it goes out, in large pieces, with its length announced.
  constexpr long kUploadPiece = 1L << 20;
  curl_easy_setopt(c, CURLOPT_READFUNCTION, OnUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &body);
  curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kUploadPiece);
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Norvane/" NORVANE_VERSION);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // A rate floor rather than a total limit, so that long documents still arrive.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.floor_bytes_per_second);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.floor_seconds);
  // Refuses an announced length over the limit before any of the body is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::uint64_t>(
                       limits.max_bytes, std::numeric_limits<curl_off_t>::max())));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curl_text);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);

  const CURLcode code = curl_easy_perform(c);
  if (t.ui_error) std::rethrow_exception(t.ui_error);

  HttpOutcome outcome;
  if (t.cancelled) {
    outcome.kind = HttpOutcome::Kind::kCancelled;
  } else if (code == CURLE_OK) {
    outcome.kind = HttpOutcome::Kind::kReplied;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.body = std::move(t.body);
  } else {
    outcome.reason = FailureReason(code, t, limits, curl_text);
  }
  return outcome;
}

}  // namespace norvane
