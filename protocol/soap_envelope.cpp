#include "protocol/soap_envelope.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "protocol/reply_arriving_text.h"
#include "protocol/reply_encoding.h"
#include "protocol/reply_long_run.h"
#include "protocol/xml_escaping.h"
#include "transform/xml_tree_walk.h"

namespace norvane::soap {
namespace {

constexpr std::string_view kEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsi=\"http://www.w3.org/1999/XMLSchema-instance\""
    " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
    " xmlns:xsd=\"http://www.w3.org/1999/XMLSchema\">"
    "<SOAP-ENV:Body>"
    "<method:sendRequest xmlns:method=\"urn:xmladmin-request\">";
constexpr std::string_view kRequestOpen = "<ns1 xsi:type=\"xsd:string\">";
constexpr std::string_view kRequestClose = "</ns1>";
constexpr std::string_view kContentOpen = "<ns2 xsi:type=\"xsd:string\">";
constexpr std::string_view kContentClose = "</ns2>";
constexpr std::string_view kTail = "</method:sendRequest></SOAP-ENV:Body></SOAP-ENV:Envelope>";

std::string_view LocalName(const char* qname) {
  const char* colon = std::strchr(qname, ':');
  return colon ? colon + 1 : qname;
}

// The namespace URI bound to the prefix of node's name, from the nearest declaration.
std::string_view NamespaceOf(pugi::xml_node node) {
  const std::string_view qname = node.name();
  const std::size_t colon = qname.find(':');
  std::string attr = colon == std::string_view::npos
                         ? std::string("xmlns")
                         : "xmlns:" + std::string(qname.substr(0, colon));
  for (pugi::xml_node n = node; n.type() == pugi::node_element; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
  }
  return {};
}

bool IsEnvelopeElement(pugi::xml_node node, std::string_view local) {
  return node.type() == pugi::node_element && LocalName(node.name()) == local &&
         NamespaceOf(node) == kEnvelopeNamespace;
}

pugi::xml_node ChildInEnvelopeNamespace(pugi::xml_node parent, std::string_view local) {
  for (pugi::xml_node c : parent.children()) {
    if (IsEnvelopeElement(c, local)) return c;
  }
  return {};
}

bool IsText(const pugi::xml_node& node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Collects the text pieces (character data and CDATA) below node, in document order.
void CollectText(const pugi::xml_node& node, std::vector<std::string_view>& pieces) {
  for (pugi::xml_node n = node.first_child(); n; n = NextInWalk(n, node)) {
    if (IsText(n)) pieces.emplace_back(n.value());
  }
}

std::string Join(const std::vector<std::string_view>& pieces) {
  std::size_t size = 0;
  for (auto p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (auto p : pieces) out.append(p);
  return out;
}

// Joins pieces that all lie inside buffer by moving them to its front, so a long answer is not
// copied into a second buffer; falls back to a fresh string otherwise.
std::string JoinInto(std::string&& buffer, const std::vector<std::string_view>& pieces) {
  const char* begin = buffer.data();
  const char* end = begin + buffer.size();
  const char* last = begin;
  for (auto p : pieces) {
    // In-place parsing leaves the pieces in order and apart; anything else gets a copy.
    if (p.data() < last || p.data() + p.size() > end) return Join(pieces);
    last = p.data() + p.size();
  }
  char* write = buffer.data();
  for (auto p : pieces) {
    std::memmove(write, p.data(), p.size());
    write += p.size();
  }
  buffer.resize(static_cast<std::size_t>(write - buffer.data()));
  if (buffer.capacity() > 2 * buffer.size() + 4096) buffer.shrink_to_fit();
  return std::move(buffer);
}

}  // namespace

// The request and the document content it carries, in the order they are sent.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
EnvelopeReader::EnvelopeReader(std::string_view request, std::string_view content) {
  const auto add = [this](std::string_view text, bool escaped) {
    parts_[count_++] = {text, escaped};
    size_ += escaped ? xml::EscapedTextSize(text) : text.size();
  };
  add(kHead, false);
  add(kRequestOpen, false);
  add(request, true);
  add(kRequestClose, false);
  if (!content.empty()) {
    add(kContentOpen, false);
    add(content, true);
    add(kContentClose, false);
  }
  add(kTail, false);
}

std::size_t EnvelopeReader::Read(char* out, std::size_t room) {
  char* put = out;
  char* const limit = out + room;
  const auto give_held = [&] {
    const std::size_t n = std::min(held_to_ - held_from_, static_cast<std::size_t>(limit - put));
    std::memcpy(put, held_.data() + held_from_, n);
    put += n;
    held_from_ += n;
  };
  give_held();
  while (part_ < count_ && put < limit) {
    const Part& part = parts_[part_];
    const std::string_view left = part.text.substr(at_);
    if (!part.escaped) {
      const std::size_t n = std::min(left.size(), static_cast<std::size_t>(limit - put));
      std::memcpy(put, left.data(), n);
      put += n;
      at_ += n;
    } else {
      // A slice of room / kMaxEscapedSize input bytes always fits; the room left shrinks until
      // it no longer holds one character's worst case.
      while (at_ < part.text.size()) {
        const std::size_t n = std::min(
            part.text.size() - at_, static_cast<std::size_t>(limit - put) / xml::kMaxEscapedSize);
        if (n == 0) {
          // Too little room for the worst case: this one character goes through held_.
          held_from_ = 0;
          held_to_ = static_cast<std::size_t>(
              xml::WriteEscapedText(held_.data(), part.text.substr(at_++, 1)) - held_.data());
          give_held();
          break;
        }
        put = xml::WriteEscapedText(put, part.text.substr(at_, n));
        at_ += n;
      }
    }
    if (at_ < part.text.size()) break;  // the buffer is full
    ++part_;
    at_ = 0;
  }
  return static_cast<std::size_t>(put - out);
}

std::string BuildEnvelope(std::string_view request, std::string_view content) {
  EnvelopeReader reader(request, content);
  std::string envelope(reader.size(), '\0');
  reader.Read(envelope.data(), envelope.size());
  return envelope;
}

namespace {

// A token standing for a run read around, and how it must stand in the texts read.
struct Token {
  std::string_view text;                   // empty: none
  bool whole_text = false;                 // it must be a whole text by itself, not only inside one
  pugi::xml_encoding* detected = nullptr;  // set to the encoding the parser read the reply in
};

// True when the token stands whole in exactly one of the texts read: one joined from pieces on
// either side of a comment was never in the reply as a text.
bool StandsWholeOnce(const std::vector<std::string_view>& pieces, const Token& token) {
  return std::count_if(pieces.begin(), pieces.end(), [&token](std::string_view p) {
           return token.whole_text ? p == token.text : p.find(token.text) != std::string_view::npos;
         }) == 1;
}

// Parses body; with a token, nullopt unless the token stands as it must in the texts read.
std::optional<Reply> ReadParsed(long http_status, std::string&& body, pugi::xml_encoding encoding,
                                const Token& token = {}) {
  pugi::xml_document doc;
  // Whitespace-only text is kept only where it is an element's whole content, so an answer
  // of blanks survives while the indentation between elements does not.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single;
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(body.data(), body.size(), options, encoding);
  if (token.detected) *token.detected = parsed.encoding;
  if (!parsed) return Reply{};
  pugi::xml_node envelope = doc.document_element();
  if (!IsEnvelopeElement(envelope, "Envelope")) return Reply{};
  pugi::xml_node soap_body = ChildInEnvelopeNamespace(envelope, "Body");
  if (!soap_body) return Reply{};

  if (pugi::xml_node fault = ChildInEnvelopeNamespace(soap_body, "Fault")) {
    std::vector<std::string_view> pieces;
    for (pugi::xml_node c : fault.children()) {
      if (c.type() == pugi::node_element && LocalName(c.name()) == "faultstring") {
        CollectText(c, pieces);
        break;
      }
    }
    if (!token.text.empty() && !StandsWholeOnce(pieces, token)) return std::nullopt;
    return Reply{Reply::Kind::kFault, Join(pieces)};
  }
  if (http_status < 200 || http_status > 299) return Reply{};

  // The text of every element named exactly "return", in document order. One inside another
  // is part of the outer one's text and is not added again, so the answer never outgrows the
  // reply.
  std::vector<std::string_view> pieces;
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.type() == pugi::node_element && std::strcmp(n.name(), "return") == 0) {
      CollectText(n, pieces);
      n = NextAfterSubtree(n, doc);
    } else {
      n = NextInWalk(n, doc);
    }
  }
  if (!token.text.empty() && !StandsWholeOnce(pieces, token)) return std::nullopt;
  return Reply{Reply::Kind::kAnswer, JoinInto(std::move(body), pieces)};
}

// True when the parser reads body as UTF-8 bytes, so that a run of bytes is a run of text.
bool ReadAsUtf8(std::string_view body, pugi::xml_encoding encoding) {
  if (encoding == pugi::encoding_utf8) return true;
  // What the parser's detection takes for UTF-8: no byte order mark of UTF-16 or UTF-32 and
  // no NUL among the first bytes.
  return body.size() >= 4 && body[0] == '<' && body[1] != '\0' && body[2] != '\0' &&
         body[3] != '\0';
}

// The reply read with the text that arrived decoded in its place, when the parser would read
// exactly that text there; nullopt otherwise.
std::optional<Reply> ReadAroundText(long http_status, std::string_view body, ArrivedText& arrived,
                                    pugi::xml_encoding encoding) {
  const LongRun run = arrived.raw;
  if (run.end > body.size() || run.begin > run.end) return std::nullopt;
  // A character reference outside the text could spell the token.
  if (body.substr(0, run.begin).find("&#") != std::string_view::npos ||
      body.substr(run.end).find("&#") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::string> token = UnusedToken(body, run);
  if (!token) return std::nullopt;
  pugi::xml_encoding detected = pugi::encoding_auto;
  std::optional<Reply> reply =
      ReadParsed(http_status, CutOut(body, run, *token), encoding, Token{*token, true, &detected});
  // Bytes from 0x80 were decoded as UTF-8, which is what the parser read only if it detected it.
  if (!reply || (!arrived.ascii && detected != pugi::encoding_utf8)) return std::nullopt;
  const std::size_t at = reply->text.find(*token);
  if (at == std::string::npos ||
      reply->text.find(*token, at + token->size()) != std::string::npos) {
    return std::nullopt;
  }
  reply->run_at = at;
  reply->run_size = arrived.text.size();
  reply->run_arrived = true;
  if (reply->text.size() == token->size()) {
    reply->text = std::move(arrived.text);
  } else {
    std::string text = reply->text.substr(0, at);
    text.append(arrived.text).append(reply->text, at + token->size());
    reply->text = std::move(text);
  }
  return reply;
}

}  // namespace

Reply ReadReply(long http_status, std::string&& body, std::size_t read_around,
                std::optional<LongRun> arrived_run, std::optional<ArrivedText> arrived_text) {
  pugi::xml_encoding encoding = pugi::encoding_auto;
  const DeclaredEncoding declared = ReadDeclaredEncoding(body);
  switch (declared.kind) {
    case DeclaredEncoding::Kind::kAsDetected:
      break;
    case DeclaredEncoding::Kind::kWindows1252:
      // Decoded here with this system's own table; the parser must not decode it again. The
      // bytes move, so a run found as they arrived no longer stands where it did.
      DecodeWindows1252(body);
      encoding = pugi::encoding_utf8;
      arrived_run.reset();
      arrived_text.reset();
      break;
    case DeclaredEncoding::Kind::kUnsupported:
      return {Reply::Kind::kUnknownEncoding, declared.name};
  }
  if (arrived_text && ReadAsUtf8(body, encoding)) {
    if (std::optional<Reply> reply = ReadAroundText(http_status, body, *arrived_text, encoding))
      return *std::move(reply);
  }
  if (ReadAsUtf8(body, encoding)) {
    const std::optional<LongRun> run = arrived_run ? arrived_run : FindLongRun(body, read_around);
    const std::optional<std::string> token = run ? UnusedToken(body, *run) : std::nullopt;
    if (run && token) {
      std::optional<Reply> reply =
          ReadParsed(http_status, CutOut(body, *run, *token), encoding, Token{*token});
      const std::size_t at = reply ? reply->text.find(*token) : std::string::npos;
      if (reply && PutBack(body, *run, reply->text, *token)) {
        reply->text = std::move(body);
        reply->run_at = at;
        reply->run_size = run->end - run->begin;
        reply->run_arrived = arrived_run.has_value();
        return *std::move(reply);
      }
    }
  }
  return *ReadParsed(http_status, std::move(body), encoding);
}

}  // namespace norvane::soap
