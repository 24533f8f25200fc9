#include "server/envelope_stream.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <pugixml.hpp>
#include <system_error>

namespace tavrel {

namespace {

// As large as the pieces a connection reads, so that a crowd of slow uploads stays cheap.
constexpr std::size_t kOutBufferBytes = 64 * 1024;
// The encoding is read from the first bytes; a declaration longer than this is refused anyway.
constexpr std::size_t kMaxHeadBytes = 256 * 1024;
// Stands in the skeleton for a diverted run: character data to the parser, like the run.
constexpr char kRunMark = 'x';

constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};

// Writes code as UTF-8 the way the in-place decoder does; returns the byte count.
std::size_t Utf8(std::uint32_t code, char* out) {
  auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte & 0xFF); };
  if (code < 0x80) {
    put(code);
    return 1;
  }
  if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
    return 3;
  }
  put(0xF0 | (code >> 18));
  put(0x80 | ((code >> 12) & 0x3F));
  put(0x80 | ((code >> 6) & 0x3F));
  put(0x80 | (code & 0x3F));
  return 4;
}

bool Digit(char c, bool hex, std::uint32_t& value) {
  if (c >= '0' && c <= '9') {
    value = static_cast<std::uint32_t>(c - '0');
    return true;
  }
  if (hex && (c | ' ') >= 'a' && (c | ' ') <= 'f') {
    value = static_cast<std::uint32_t>((c | ' ') - 'a' + 10);
    return true;
  }
  return false;
}

constexpr std::size_t kUnknown = std::string_view::npos;

// The reference at text[0] == '&', read as the in-place decoder reads it: the bytes it takes
// with its decoding in decoded (and code), 0 when it is no reference, kUnknown when text ends
// before that is known.
std::size_t ReadReference(std::string_view text, char* decoded, std::size_t& decoded_size,
                          std::uint32_t& code) {
  if (text.size() < 2) return kUnknown;
  if (text[1] != '#') {
    for (const auto& [entity, value] : kEntities) {
      if (text.substr(0, entity.size()) != entity.substr(0, text.size())) continue;
      if (text.size() < entity.size()) return kUnknown;
      decoded[0] = value;
      decoded_size = 1;
      code = static_cast<unsigned char>(value);
      return entity.size();
    }
    return 0;
  }
  if (text.size() < 3) return kUnknown;
  const bool hex = text[2] == 'x';
  std::size_t at = hex ? 3 : 2;
  code = 0;
  std::uint32_t digit = 0;
  for (; at < text.size() && Digit(text[at], hex, digit); ++at) {
    code = code * (hex ? 16 : 10) + digit;
  }
  if (at == text.size()) return kUnknown;
  if (text[at] != ';' || at == (hex ? 3U : 2U)) return 0;
  decoded_size = Utf8(code, decoded);
  return at + 1;
}

// The five entities at p[0] == '&' with at least six bytes to read: the bytes taken (0 when no
// entity is there), or kUnknown for a character reference.
std::size_t QuickEntity(const char* p, char& value) {
  switch (p[1]) {
    case 'l':
    case 'g':
      if (p[2] != 't' || p[3] != ';') return 0;
      value = p[1] == 'l' ? '<' : '>';
      return 4;
    case 'a':
      if (p[2] == 'm' && p[3] == 'p' && p[4] == ';') {
        value = '&';
        return 5;
      }
      if (p[2] == 'p' && p[3] == 'o' && p[4] == 's' && p[5] == ';') {
        value = '\'';
        return 6;
      }
      return 0;
    case 'q':
      if (std::memcmp(p + 2, "uot;", 4) != 0) return 0;
      value = '"';
      return 6;
    case '#':
      return kUnknown;
    default:
      return 0;
  }
}

}  // namespace

void EnvelopeStream::Feed(std::string_view bytes) {
  received_ += bytes.size();
  if (!decided_) {
    head_.append(bytes);
    if (Decidable()) Decide();
    return;
  }
  if (whole_) return whole_body_.Append(bytes);
  Process(bytes);
}

// The parser guesses the encoding from the first four bytes and, after "<?xm", from the
// declaration up to its first "?".
bool EnvelopeStream::Decidable() const {
  if (head_.size() < 4) return false;
  if (head_.compare(0, 4, "<?xm") != 0) return true;
  const std::size_t question = head_.find('?', 6);
  return (question != std::string::npos && question + 1 < head_.size()) ||
         head_.size() >= kMaxHeadBytes;
}

void EnvelopeStream::Decide() {
  decided_ = true;
  std::string head;
  head.swap(head_);
  pugi::xml_document probe;
  const pugi::xml_parse_result guess =
      probe.load_buffer(head.data(), head.size(), pugi::parse_minimal);
  if (guess.encoding != pugi::encoding_utf8) {
    // The parser converts such a body as a whole before reading it: keep it as sent.
    whole_ = true;
    whole_body_.Append(head);
    return;
  }
  Process(head);
}

void EnvelopeStream::Process(std::string_view bytes) {
  if (after_nul_) {
    if (!bytes.empty()) {
      bytes_after_nul_ = true;
      last_byte_ = bytes.back();
    }
    return;
  }
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at < size && !after_nul_) {
    if (state_ == State::kText) {
      const void* less = std::memchr(data + at, '<', size - at);
      std::size_t end =
          less != nullptr ? static_cast<std::size_t>(static_cast<const char*>(less) - data) : size;
      if (const void* nul = std::memchr(data + at, '\0', end - at)) {
        end = static_cast<std::size_t>(static_cast<const char*>(nul) - data);
      }
      RunBytes(bytes.substr(at, end - at));
      if (end == size) return;
      EndRun();
      if (data[end] == '\0') return HitNul(bytes.substr(end + 1));
      Skeleton("<");
      state_ = State::kMarkupStart;
      previous_ = before_previous_ = 0;
      at = end + 1;
      continue;
    }
    if (state_ == State::kCData) {
      const void* greater = std::memchr(data + at, '>', size - at);
      std::size_t end = greater != nullptr
                            ? static_cast<std::size_t>(static_cast<const char*>(greater) - data)
                            : size;
      if (const void* nul = std::memchr(data + at, '\0', end - at)) {
        RunBytes(
            bytes.substr(at, static_cast<std::size_t>(static_cast<const char*>(nul) - data) - at));
        EndRun();
        return HitNul(
            bytes.substr(static_cast<std::size_t>(static_cast<const char*>(nul) - data) + 1));
      }
      const std::string_view content = bytes.substr(at, end - at);
      RunBytes(content);
      if (content.size() >= 2) {
        before_previous_ = content[content.size() - 2];
        previous_ = content.back();
      } else if (content.size() == 1) {
        before_previous_ = previous_;
        previous_ = content[0];
      }
      if (end == size) return;
      if (previous_ == ']' && before_previous_ == ']') {
        TrimRun(2);
        EndRun();
        Skeleton("]]>");
        state_ = State::kText;
      } else {
        RunBytes(">");
        before_previous_ = previous_;
        previous_ = '>';
      }
      at = end + 1;
      continue;
    }
    const char c = data[at++];
    if (c == '\0') return HitNul(bytes.substr(at));
    Skeleton(std::string_view(&c, 1));
    Markup(c);
  }
}

// One byte of markup, read the way the envelope scanner reads it.
void EnvelopeStream::Markup(char c) {
  static constexpr std::string_view kCDataOpen = "[CDATA[";
  switch (state_) {
    case State::kMarkupStart:
      if (c == '/') {
        state_ = State::kEndTag;
      } else if (c == '?') {
        state_ = State::kInstruction;
      } else if (c == '!') {
        state_ = State::kBang;
        bang_bytes_ = 0;
      } else {
        state_ = State::kStartTag;
        quote_ = 0;
      }
      break;
    case State::kStartTag:
      if (quote_ != 0) {
        if (c == quote_) quote_ = 0;
      } else if (c == '"' || c == '\'') {
        quote_ = c;
      } else if (c == '>') {
        state_ = State::kText;
      }
      break;
    case State::kEndTag:
      if (c == '>') state_ = State::kText;
      break;
    case State::kBang:
      if (bang_bytes_++ == 0) bang_kind_ = c;
      if (bang_kind_ == '-' || bang_kind_ == '[') {
        const std::string_view opening = bang_kind_ == '-' ? "--" : kCDataOpen;
        if (c != opening[bang_bytes_ - 1]) {
          // Refused by the scanner; read on as a comment, which diverts nothing.
          state_ = State::kComment;
        } else if (bang_bytes_ == opening.size()) {
          state_ = bang_kind_ == '-' ? State::kComment : State::kCData;
          if (state_ == State::kCData) {
            in_run_ = false;
            run_cdata_ = true;
          }
          previous_ = before_previous_ = 0;
          return;
        }
      } else {
        state_ = State::kComment;  // a document type declaration, refused by the scanner
      }
      break;
    case State::kComment:
      if (c == '>' && previous_ == '-' && before_previous_ == '-') state_ = State::kText;
      break;
    case State::kInstruction:
      if (c == '>' && previous_ == '?') state_ = State::kText;
      break;
    case State::kText:
    case State::kCData:
      break;
  }
  before_previous_ = previous_;
  previous_ = c;
}

void EnvelopeStream::HitNul(std::string_view rest) {
  Skeleton(std::string_view("\0", 1));
  after_nul_ = true;
  if (!rest.empty()) {
    bytes_after_nul_ = true;
    last_byte_ = rest.back();
  }
}

void EnvelopeStream::RunBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!in_run_) {
    in_run_ = true;
    run_cdata_ = state_ == State::kCData;
    diverted_ = false;
    run_has_nul_ = false;
    reference_ = Reference::kNone;
    pending_.clear();
  }
  if (diverted_) return Emit(bytes);
  pending_.append(bytes);
  if (pending_.size() > kDivertBytes && received_ > RequestBody::kInMemoryBytes) Divert();
}

void EnvelopeStream::Divert() {
  if (!file_) file_ = UnnamedTemporaryFile();
  diverted_ = true;
  run_start_ = OutPosition();
  std::string held;
  held.swap(pending_);
  Emit(held);
}

void EnvelopeStream::Emit(std::string_view bytes) {
  if (run_cdata_) return Out(bytes);
  Decode(bytes);
}

// Decodes references as the in-place decoder does: each byte is written as sent, and a
// reference, once complete, is taken back and written decoded (never longer than as sent).
void EnvelopeStream::Decode(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (reference_ == Reference::kNone) {
      const std::size_t ampersand = bytes.find('&', at);
      const std::size_t end = ampersand == std::string_view::npos ? bytes.size() : ampersand;
      Out(bytes.substr(at, end - at));
      if (ampersand == std::string_view::npos) return;
      // Most references are whole in these bytes: decoded at once, the usual entities first.
      char decoded[4];
      std::size_t decoded_size = 0;
      std::uint32_t code = 0;
      std::size_t length =
          bytes.size() - end >= 6 ? QuickEntity(bytes.data() + end, decoded[0]) : kUnknown;
      if (length != kUnknown) {
        decoded_size = 1;
        code = 1;
      } else {
        length = ReadReference(bytes.substr(end), decoded, decoded_size, code);
      }
      if (length != kUnknown) {
        if (length == 0) {
          Out("&");
          at = end + 1;
        } else {
          Out(std::string_view(decoded, decoded_size));
          if (code == 0) run_has_nul_ = true;
          at = end + length;
        }
        continue;
      }
      // One cut by the end of these bytes goes on byte by byte.
      reference_start_ = OutPosition();
      Out("&");
      reference_ = Reference::kAmpersand;
      at = end + 1;
      continue;
    }
    // A byte that does not go on with the reference leaves it as sent and is read afresh.
    if (StepReference(bytes[at])) {
      ++at;
    } else {
      reference_ = Reference::kNone;
    }
  }
}

bool EnvelopeStream::StepReference(char c) {
  const auto put = [this](std::string_view decoded) {
    RewindOut(reference_start_);
    Out(decoded);
    reference_ = Reference::kNone;
  };
  switch (reference_) {
    case Reference::kAmpersand:
      if (c == '#') {
        Out("#");
        reference_ = Reference::kHash;
        return true;
      }
      entity_ = "&";
      reference_ = Reference::kEntity;
      [[fallthrough]];
    case Reference::kEntity: {
      entity_ += c;
      bool prefix = false;
      for (const auto& [entity, value] : kEntities) {
        if (entity == entity_) {
          put(std::string_view(&value, 1));
          return true;
        }
        prefix = prefix || entity.substr(0, entity_.size()) == entity_;
      }
      if (!prefix) return false;
      Out(std::string_view(&c, 1));
      return true;
    }
    case Reference::kHash:
      hex_ = c == 'x';
      code_ = 0;
      digits_ = 0;
      reference_ = Reference::kDigits;
      if (hex_) {
        Out("x");
        return true;
      }
      [[fallthrough]];
    case Reference::kDigits: {
      std::uint32_t digit = 0;
      if (Digit(c, hex_, digit)) {
        code_ = code_ * (hex_ ? 16 : 10) + digit;  // wraps like the in-place decoder
        ++digits_;
        Out(std::string_view(&c, 1));
        return true;
      }
      if (c != ';' || digits_ == 0) return false;
      char decoded[4];
      const std::size_t n = Utf8(code_, decoded);
      if (code_ == 0) run_has_nul_ = true;
      put(std::string_view(decoded, n));
      return true;
    }
    case Reference::kNone:
      break;
  }
  return false;
}

void EnvelopeStream::TrimRun(std::size_t n) {
  if (!diverted_) {
    pending_.resize(pending_.size() - n);
  } else {
    RewindOut(OutPosition() - n);
  }
}

void EnvelopeStream::EndRun() {
  if (!in_run_) return;
  in_run_ = false;
  reference_ = Reference::kNone;
  if (!diverted_) {
    Skeleton(pending_);
    pending_.clear();
    if (pending_.capacity() > kDivertBytes) std::string().swap(pending_);
    return;
  }
  runs_.push_back(
      DivertedRun{SkeletonSize(), run_start_, OutPosition() - run_start_, run_has_nul_});
  Skeleton(std::string_view(&kRunMark, 1));
}

void EnvelopeStream::Finish() {
  if (!decided_) Decide();
  if (whole_) return;
  EndRun();
  if (bytes_after_nul_) Skeleton(std::string_view(&last_byte_, 1));
  skeleton_.Append(skeleton_buffer_);
  std::string().swap(skeleton_buffer_);
  FlushOut();
  out_buffer_.reset();
}

void EnvelopeStream::Skeleton(std::string_view bytes) {
  skeleton_buffer_.append(bytes);
  if (skeleton_buffer_.size() >= RequestBody::kInMemoryBytes) {
    skeleton_.Append(skeleton_buffer_);
    skeleton_buffer_.clear();
  }
}

void EnvelopeStream::Out(std::string_view bytes) {
  if (out_size_ + bytes.size() > kOutBufferBytes) {
    FlushOut();
    if (bytes.size() >= kOutBufferBytes) return WriteOut(bytes);
  }
  if (!out_buffer_) out_buffer_ = std::make_unique<char[]>(kOutBufferBytes);
  std::memcpy(out_buffer_.get() + out_size_, bytes.data(), bytes.size());
  out_size_ += bytes.size();
}

void EnvelopeStream::RewindOut(std::uint64_t position) {
  if (position >= flushed_) {
    out_size_ = static_cast<std::size_t>(position - flushed_);
  } else {
    // What was written after position is written over later; the runs say where text ends.
    out_size_ = 0;
    flushed_ = position;
  }
}

void EnvelopeStream::FlushOut() {
  WriteOut(std::string_view(out_buffer_.get(), out_size_));
  out_size_ = 0;
}

void EnvelopeStream::WriteOut(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(file_.get(), data.data(), data.size(), static_cast<off_t>(flushed_));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write a temporary file");
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    flushed_ += static_cast<std::uint64_t>(n);
  }
}

}  // namespace tavrel
