#include "protocol/connector.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/user_interface.h"
#include "protocol/http_post.h"
#include "protocol/soap_envelope.h"
#include "protocol/xml_escaping.h"
#include "support/utilities.h"

namespace norvane {

const char* const kConnectionFailedMessage =
    "ERROR: Connection to specified Tavrel Server failed. The Server could be down.\r\n"
    "Try connecting to another server or try Later...";

namespace {

// Refuses texts that cannot travel in XML 1.0; true when the call may go on.
bool CheckSendable(const std::string& request, const std::string& content) {
  std::optional<xml::UnsendableChar> bad = xml::FindUnsendable(request);
  const char* what = "request";
  if (!bad) {
    bad = xml::FindUnsendable(content);
    what = "document";
  }
  if (!bad) return true;
  UI().MessageBox(std::string("The ") + what + " holds a character that cannot be sent to the " +
                      "server (" + xml::DescribeUnsendable(*bad) + " at byte " +
                      std::to_string(bad->offset) + ").\r\nNothing was sent.",
                  kExclamation);
  return false;
}

// The host and port of an endpoint URL ("docs.example.com:8080"), for messages.
std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The connection message; its third line names the server and why no answer was read.
void ShowConnectionFailed(const std::string& url, const std::string& reason) {
  UI().MessageBox(std::string(kConnectionFailedMessage) + "\r\nServer " + HostOf(url) + ": " +
                      (reason.empty() ? std::string("no answer could be read") : reason),
                  kExclamation);
}

}  // namespace

std::uint64_t MaxReplyBytes() {
  const std::string text = GetRegString("Software\\Belvano\\Norvane", "MaxReplyBytes");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return kDefaultMaxReplyBytes;
  }
  return value;
}

std::string Connector::SendRequest(const std::string& urlstr, const std::string& request,
                                   const std::string& content, std::uint64_t reply_cap) {
  told_user_ = true;  // every way out below tells the user, but an answer or an empty one
  cancelled_ = false;
  if (!CheckSendable(request, content)) return "";

  // The envelope is escaped as it goes out: a document is never held a second time.
  soap::EnvelopeReader envelope(request, content);
  const StreamedBody body{envelope.size(), [&envelope](char* out, std::size_t room) {
                            return envelope.Read(out, room);
                          }};
  ReplyLimits limits;
  limits.max_bytes = MaxReplyBytes();
  if (reply_cap != 0) limits.max_bytes = std::min(limits.max_bytes, reply_cap);
  HttpOutcome outcome = PostSoapMessage(urlstr, body, limits);

  switch (outcome.kind) {
    case HttpOutcome::Kind::kCancelled:
      cancelled_ = true;
      return "";
    case HttpOutcome::Kind::kFailed:
      ShowConnectionFailed(urlstr, outcome.reason);
      return "";
    case HttpOutcome::Kind::kReplied:
      break;
  }
  soap::Reply reply = soap::ReadReply(outcome.status, std::move(outcome.body));
  switch (reply.kind) {
    case soap::Reply::Kind::kAnswer:
      told_user_ = false;
      return std::move(reply.text);
    case soap::Reply::Kind::kFault:
      error_msg_ = std::move(reply.text);
      UI().MessageBox(error_msg_, kOkOnly | kFromServer);
      return "";
    case soap::Reply::Kind::kUnreadable:
      break;
    case soap::Reply::Kind::kUnknownEncoding:
      // The name is one of letters, digits and ". _ -", or empty when the server's was not.
      ShowConnectionFailed(
          urlstr, (reply.text.empty() ? std::string("the reply declares an encoding")
                                      : "the reply is in the encoding \"" + reply.text + "\"") +
                      ", which cannot be read (UTF-8, UTF-16, ISO-8859-1 and "
                      "windows-1252 can)");
      return "";
  }
  ShowConnectionFailed(urlstr, "the reply is not a SOAP answer (HTTP status " +
                                   std::to_string(outcome.status) + ")");
  return "";
}

}  // namespace norvane
