/*
 * Reads and writes the origin record kept beside a work copy, and hashes content with SHA-256
 * through OpenSSL's EVP interface. EncodeOrigin and DecodeOrigin turn a ServerOrigin into the
 * versioned key=value text and back, escaping each value. WriteOrigin and ReadOrigin keep that
 * text under kOriginFolder next to the copy. ServerPlace and ServerTitle build the displayed form.
 * A Sha256 holds one EVP context for its whole lifetime and resets it after each Hex.
 */
#include "documents/server_origin.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/whole_file.h"

namespace norvane {
namespace {
namespace fs = std::filesystem;

// The first line of a record; DecodeOrigin refuses text whose first line differs from it.
constexpr std::string_view kVersionLine = "norvane-origin 1";
// ReadOrigin refuses a larger file before reading any of it.
constexpr std::uintmax_t kMostRecordBytes = 64 * 1024;

// Only these four characters are escaped, so a value can never end a line. "%" is escaped as well,
// so Unescape gets back exactly what was written: "a%b" plus LF becomes "a%25b%0A".
std::string Escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\0':
        out += "%00";
        break;
      default:
        out += c;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    // Two characters must follow the "%": in "ab%4", i is 2 and i + 2 is 4, not below the size 4,
    // so the text is refused.
    if (i + 2 >= value.size()) return std::nullopt;
    const int high = HexValue(value[i + 1]), low = HexValue(value[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For example, "%0A" gives 0 * 16 + 10, a LF.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Exactly 64 lower-case hex digits; upper-case digits are refused.
bool IsDigest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_) throw std::runtime_error("SHA-256 is not available");
  Reset();
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(context_);
}

void Sha256::Reset() {
  // OpenSSL's digest uses the processor's SHA instructions: a store back hashes a whole
  // document twice, and this keeps that a small part of it.
  if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

void Sha256::Update(std::string_view bytes) {
  if (EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

std::string Sha256::Hex() {
  // The buffer is sized for the largest EVP digest; the check below accepts only SHA-256's 32
  // bytes.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != 32)
    throw std::runtime_error("SHA-256 is not available");
  // Resets after finishing, so the next Update starts a new digest.
  Reset();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Update(bytes);
  return sha.Hex();
}

std::string EncodeOrigin(const ServerOrigin& o) {
  // type is written as a number and digest as hex, so neither is escaped.
  std::string text(kVersionLine);
  text += "\nserver=" + Escape(o.server) + "\nuser=" + Escape(o.user) +
          "\nfolder=" + Escape(o.folder) + "\nname=" + Escape(o.name) +
          "\ntype=" + std::to_string(o.type) + "\nsha256=" + o.digest + "\n";
  return text;
}

std::optional<ServerOrigin> DecodeOrigin(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  bool first = true;
  // A last line without LF is still read; a trailing LF leaves empty text and ends the loop.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (first) {
      if (line != kVersionLine) return std::nullopt;
      first = false;
      continue;
    }
    const std::size_t equals = line.find('=');
    // Lines without "=" are skipped. The value starts after the first "=", so it may hold more "="
    // signs; a repeated key keeps its last value.
    if (equals == std::string_view::npos) continue;
    std::optional<std::string> value = Unescape(line.substr(equals + 1));
    if (!value) return std::nullopt;
    values[std::string(line.substr(0, equals))] = std::move(*value);
  }
  // Empty text has no version line.
  if (first) return std::nullopt;
  for (const char* key : {"server", "user", "folder", "name", "type", "sha256"})
    if (!values.contains(key)) return std::nullopt;
  ServerOrigin o{values["server"], values["user"], values["folder"],
                 values["name"],   doctype::kNone, values["sha256"]};
  const std::string& type = values["type"];
  int code = 0;
  const auto [rest, error] = std::from_chars(type.data(), type.data() + type.size(), code);
  // type must be a whole decimal number from 1 to 32767: "200" passes, while "200x" leaves
  // characters over and "0" or "-5" is out of range.
  if (error != std::errc() || rest != type.data() + type.size() || code <= 0 || code > 32767)
    return std::nullopt;
  o.type = static_cast<DocTypeCode>(code);
  if (!IsDigest(o.digest) || o.name.empty() || o.folder.empty() || o.folder[0] != '/')
    return std::nullopt;
  return o;
}

std::string OriginRecordPath(const std::string& work_copy) {
  const fs::path copy(work_copy);
  // For "/w/Deck.pptx" this gives "/w/" then kOriginFolder then "/Deck.pptx".
  return (copy.parent_path() / kOriginFolder / copy.filename()).string();
}

void WriteOrigin(const std::string& work_copy, const ServerOrigin& origin) {
  const std::string record = OriginRecordPath(work_copy);
  const std::string folder = fs::path(record).parent_path().string();
  // An existing folder is accepted as it stands, and its mode is not changed.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw FileError("Unable to create the folder " + folder + ": " + std::strerror(errno));
  ReplaceFile(record, EncodeOrigin(origin), {.mode = 0600, .sync = false});
}

std::optional<ServerOrigin> ReadOrigin(const std::string& work_copy) {
  const std::string record = OriginRecordPath(work_copy);
  std::error_code error;
  // symlink_status does not follow a link, so a link in place of the record reads as no record; an
  // error also yields nullopt.
  if (!fs::is_regular_file(fs::symlink_status(record, error))) return std::nullopt;
  const std::uintmax_t size = fs::file_size(record, error);
  if (error || size > kMostRecordBytes) return std::nullopt;
  std::ifstream in(record, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // A short read gives nullopt instead of a partly filled text.
  if (!in.read(text.data(), static_cast<std::streamsize>(text.size()))) return std::nullopt;
  return DecodeOrigin(text);
}

void RemoveOrigin(const std::string& work_copy) {
  std::error_code ignored;  // a record that is not there needs no removing
  fs::remove(OriginRecordPath(work_copy), ignored);
}

std::string ServerPlace(const ServerOrigin& origin) {
  std::string_view server = origin.server;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (server.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), server.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      server.remove_prefix(scheme.size());
    }
  }
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  // The root folder "/" gives the server alone; any other folder is appended, as in "host" plus
  // "/Reports".
  return origin.folder == "/" ? std::string(server) : std::string(server) + origin.folder;
}

std::string ServerTitle(const ServerOrigin& origin) {
  return origin.name + " (" + ServerPlace(origin) + ")";
}

}  // namespace norvane
