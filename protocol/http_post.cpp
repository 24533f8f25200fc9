#include "protocol/http_post.h"

#include <curl/curl.h>

#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/user_interface.h"
#include "protocol/soap_envelope.h"
#include "support/utilities.h"

namespace norvane {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 120;  // fewer than kStallBytesPerSecond for this long: give up
constexpr long kStallBytesPerSecond = 1;
// A Content-Length beyond this is not trusted for reserving memory ahead.
constexpr curl_off_t kMaxReserve = curl_off_t{1} << 31;

struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  bool reserved = false;
  bool cancelled = false;
  std::exception_ptr ui_error;  // thrown by the user interface; rethrown after the transfer
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  try {
    if (!t.reserved) {
      t.reserved = true;
      curl_off_t length = -1;
      if (curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length > 0 && length <= kMaxReserve) {
        t.body.reserve(static_cast<size_t>(length));
      }
    }
    t.body.append(data, n);
  } catch (const std::bad_alloc&) {
    return 0;  // ends the transfer as a failure
  }
  return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(user);
  TransferProgress p;
  p.sent = static_cast<std::uint64_t>(ulnow);
  p.send_total = static_cast<std::uint64_t>(ultotal);
  p.received = static_cast<std::uint64_t>(dlnow);
  p.receive_total = static_cast<std::uint64_t>(dltotal);
  try {
    if (UI().Progress(p)) return 0;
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

}  // namespace

HttpOutcome PostSoapMessage(const std::string& url, const std::string& body) {
  InitCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return {};
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const char* h : {"Content-Type: text/xml; charset=utf-8", soap::kSoapActionHeader,
                        "Expect:"}) {  // no 100-continue round trip before a large body
    curl_slist* grown = curl_slist_append(headers.get(), h);
    if (!grown) return {};
    headers.release();
    headers.reset(grown);
  }

  Transfer t;
  t.curl = c;
  const std::string ca_file = GetRegString("Software\\Belvano\\Norvane", "CAFile");

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // The envelope is sent from the caller's buffer; libcurl makes no copy of it.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Norvane/" NORVANE_VERSION);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // A stall limit rather than a total limit, so that long documents still arrive.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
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
  }
  return outcome;
}

}  // namespace norvane
