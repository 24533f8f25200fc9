// The SOAP 1.1 message of sendRequest and the reading of its reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/reply_arriving_text.h"
#include "protocol/reply_long_run.h"

namespace norvane::soap {

// The SOAPAction header value (with the quotes SOAP 1.1 asks for).
inline constexpr const char* kSoapActionHeader = "SOAPAction: \"urn:xmladmin-request#sendRequest\"";

// The UTF-8 envelope carrying request as ns1 and, when not empty, content as ns2. Both must be
// free of characters XML cannot carry (xml::FindUnsendable); the result is sized exactly once.
std::string BuildEnvelope(std::string_view request, std::string_view content);

// The bytes of BuildEnvelope(request, content), written piece by piece into the caller's
// buffers, so that a long document is escaped while it is sent rather than held a second time.
// Keeps views of request and content, which must outlive it.
class EnvelopeReader {
 public:
  EnvelopeReader(std::string_view request, std::string_view content);
  // The envelope's length in bytes.
  std::uint64_t size() const { return size_; }
  // Writes the next bytes to [out, out + room) and returns how many: 0 only at the end (or for
  // a room of 0). An escaped character split by the end of the room goes on at the next call.
  std::size_t Read(char* out, std::size_t room);

 private:
  struct Part {
    std::string_view text;
    bool escaped;  // written as character data
  };
  std::array<Part, 8> parts_{};
  std::size_t count_ = 0;
  std::size_t part_ = 0;  // the part being written
  std::size_t at_ = 0;    // bytes of its text already written (escaped: input bytes)
  std::uint64_t size_ = 0;
  std::array<char, 8> held_{};  // the rest of a character that did not fit
  std::size_t held_from_ = 0, held_to_ = 0;
};

// What a reply says.
struct Reply {
  enum class Kind {
    kAnswer,           // a SOAP envelope without a fault: text is the joined "return" texts
    kFault,            // a SOAP fault: text is its faultstring
    kUnreadable,       // no SOAP envelope could be read
    kUnknownEncoding,  // the reply declares an encoding that is not read: text is its name
  };
  Kind kind = Kind::kUnreadable;
  std::string text;
  // Where the run read around stands in text, and how long it is there; npos: none was.
  std::size_t run_at = std::string::npos;
  std::size_t run_size = 0;
  bool run_arrived = false;  // it is the arrived_run or arrived_text ReadReply was given
};

// Reads an HTTP reply. body is parsed in place and consumed: a long answer is handed back in
// the same buffer. A status other than 2xx counts only when the body is a fault envelope.
// UTF-8 and UTF-16 are read, and what declares ISO-8859-1 or windows-1252 (see
// ReadDeclaredEncoding); any other declared encoding gives kUnknownEncoding. A run of plain
// text of at least read_around bytes (the Base64 of a document) is read around rather than
// through the parser, with the same result; SIZE_MAX reads every byte through it. arrived_run, a
// run ArrivingRun found in this body, is read around instead of one searched for, and
// arrived_text, a text ArrivingText decoded from it, stands in the answer as it arrived when the
// parser would read exactly that there; neither is used when the body's bytes must be
// converted first.
inline constexpr std::size_t kReadAroundFrom = 64 * 1024;
Reply ReadReply(long http_status, std::string&& body, std::size_t read_around = kReadAroundFrom,
                std::optional<LongRun> arrived_run = std::nullopt,
                std::optional<ArrivedText> arrived_text = std::nullopt);

}  // namespace norvane::soap
