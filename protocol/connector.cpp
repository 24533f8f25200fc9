/*
 * Sends one SOAP call and turns every way it can end into a CallResult. SendRequest refuses texts
 * XML cannot carry before anything is sent, then streams the escaped envelope through
 * PostSoapMessage under a reply size cap. When the caller asked for sinks, it feeds the reply to
 * run and text collectors while it arrives. Finally it reads the reply into an answer, a fault or
 * the connection message naming the host. The collectors are locals of SendRequest, and the
 * arrived callback holds them by reference, so they must outlive the post.
 */
#include "protocol/connector.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "protocol/http_post.h"
#include "protocol/soap_envelope.h"
#include "protocol/xml_escaping.h"
#include "support/utilities.h"

namespace norvane {

// Two lines joined by CR LF; NoAnswer adds a third line the same way.
const char* const kConnectionFailedMessage =
    "ERROR: Connection to specified Tavrel Server failed. The Server could be down.\r\n"
    "Try connecting to another server or try Later...";

namespace {

using Kind = CallResult::Kind;

// The refusal of a text that cannot travel in XML 1.0; nullopt when the call may go on.
// The request and the document content it carries, in the order they are sent.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::optional<CallResult> Unsendable(std::string_view request, std::string_view content) {
  // The request is checked first, so when both texts hold a bad character only the request's is
  // reported.
  std::optional<xml::UnsendableChar> bad = xml::FindUnsendable(request);
  const char* what = "request";
  if (!bad) {
    bad = xml::FindUnsendable(content);
    what = "document";
  }
  if (!bad) return std::nullopt;
  return CallResult::Of(Kind::kUnsendable, std::string("The ") + what +
                                               " holds a character that cannot be sent to "
                                               "the server (" +
                                               xml::DescribeUnsendable(*bad) + " at byte " +
                                               std::to_string(bad->offset) +
                                               ").\r\nNothing was sent.");
}

// The host and port of an endpoint URL ("docs.example.com:8080"), for messages.
std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The connection message; its third line names the server and why no answer was read.
CallResult NoAnswer(const std::string& url, const std::string& reason) {
  return CallResult::Of(Kind::kNoAnswer,
                        std::string(kConnectionFailedMessage) + "\r\nServer " + HostOf(url) + ": " +
                            (reason.empty() ? std::string("no answer could be read") : reason));
}

}  // namespace

// from_chars must consume the whole text: "", "12 ", "12abc", "0" or a value too large for 64 bits
// all give kDefaultMaxReplyBytes; "5000000" gives 5000000.
std::uint64_t MaxReplyBytes() {
  const std::string text = GetRegString("Software\\Belvano\\Norvane", "MaxReplyBytes");
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    return kDefaultMaxReplyBytes;
  }
  return value;
}

CallResult Connector::SendRequest(const std::string& urlstr, std::string_view request,
                                  const CallOptions& options) const {
  // A refused call returns here, before the envelope is built or any connection is made.
  if (std::optional<CallResult> refused = Unsendable(request, options.content)) return *refused;

  // The envelope is escaped as it goes out: a document is never held a second time.
  soap::EnvelopeReader envelope(request, options.content);
  // The size is known up front; the lambda pulls escaped bytes on demand and holds envelope by
  // reference, which stays valid since both are locals.
  const StreamedBody body{envelope.size(), [&envelope](char* out, std::size_t room) {
                            return envelope.Read(out, room);
                          }};
  ReplyLimits limits;
  limits.max_bytes = MaxReplyBytes();
  // A reply_cap of 0 adds no limit; otherwise the smaller wins, so a 1 MiB cap under a 64 MiB
  // setting gives 1 MiB.
  if (options.reply_cap != 0) limits.max_bytes = std::min(limits.max_bytes, options.reply_cap);
  // The last field, arrived, stays empty unless a sink is asked for below.
  TransferWatch watch{options.progress, options.document_size, options.arriving, {}};
  std::optional<soap::ArrivingRun> arriving_run;
  std::optional<soap::ArrivingText> arriving_text;
  if (options.run_sink) arriving_run.emplace(*options.run_sink, soap::kReadAroundFrom);
  if (options.text_sink) arriving_text.emplace(*options.text_sink, soap::kReadAroundFrom);
  if (arriving_run || arriving_text) {
    // Both collectors may be set; each gets the same text at every call.
    watch.arrived = [&arriving_run, &arriving_text](std::string_view so_far) {
      if (arriving_run) arriving_run->Feed(so_far);
      if (arriving_text) arriving_text->Feed(so_far);
    };
  }
  HttpOutcome outcome = PostSoapMessage(urlstr, body, limits, watch);

  switch (outcome.kind) {
    case HttpOutcome::Kind::kCancelled:
      return CallResult::Of(Kind::kCancelled);
    case HttpOutcome::Kind::kFailed:
      return NoAnswer(urlstr, outcome.reason);
    case HttpOutcome::Kind::kReplied:
      break;
  }
  // Each collector hands over its result, or nullopt when its sink was not asked for.
  soap::Reply reply =
      soap::ReadReply(outcome.status, std::move(outcome.body), soap::kReadAroundFrom,
                      arriving_run ? arriving_run->Run() : std::nullopt,
                      arriving_text ? arriving_text->Take() : std::nullopt);
  switch (reply.kind) {
    case soap::Reply::Kind::kAnswer: {
      CallResult answer = CallResult::Of(Kind::kAnswer, std::move(reply.text));
      // Without a run that arrived whole, run_at stays npos and run_size 0.
      if (reply.run_arrived) {
        answer.run_at = reply.run_at;
        answer.run_size = reply.run_size;
      }
      return answer;
    }
    case soap::Reply::Kind::kFault:
      return CallResult::Of(Kind::kFault, std::move(reply.text));
    case soap::Reply::Kind::kUnreadable:
      break;
    case soap::Reply::Kind::kUnknownEncoding:
      // The name is one of letters, digits and ". _ -", or empty when the server's was not.
      return NoAnswer(urlstr,
                      (reply.text.empty() ? std::string("the reply declares an encoding")
                                          : "the reply is in the encoding \"" + reply.text + "\"") +
                          ", which cannot be read (UTF-8, UTF-16, ISO-8859-1 and "
                          "windows-1252 can)");
  }
  // Reached only for an unreadable reply, e.g. an HTML error page with status 500 gives "the reply
  // is not a SOAP answer (HTTP status 500)".
  return NoAnswer(urlstr, "the reply is not a SOAP answer (HTTP status " +
                              std::to_string(outcome.status) + ")");
}

}  // namespace norvane
