// The character encoding a reply's XML declaration names, and the decoding of the single-byte
// ones a server may use.
#pragma once

#include <string>
#include <string_view>

namespace norvane::soap {

struct DeclaredEncoding {
  enum class Kind {
    kAsDetected,   // UTF-8 or UTF-16 (by byte order mark or declaration), or nothing declared
    kWindows1252,  // "ISO-8859-1", "latin1" or "windows-1252" (any letter case)
    kUnsupported,  // any other name: name holds it when it is a well-formed one, else ""
  };
  Kind kind = Kind::kAsDetected;
  std::string name;
};

// The encoding the XML declaration at the start of body names. A body that opens with a byte
// order mark, or not with "<?xml" and a blank, or whose declaration names no encoding (or does
// not close within its first 1 KiB), is kAsDetected: the parser's own detection holds.
DeclaredEncoding ReadDeclaredEncoding(std::string_view body);

// Replaces body, Windows-1252 bytes, by its UTF-8 form (ISO-8859-1 is read as Windows-1252, as
// browsers do; every byte becomes a character). The declaration is left as it was, so the
// result must be parsed as UTF-8 whatever it says.
void DecodeWindows1252(std::string& body);

}  // namespace norvane::soap
