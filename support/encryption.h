// The cipher of the connection history file: a byte-wise additive cipher with a repeating key.
// It hides the history from casual reading; it gives no secrecy against an attacker and no
// integrity check (a wrong key deciphers to a wrong text of the same length, without error).
#pragma once

#include <string>
#include <string_view>

namespace norvane {

// Stateless: every call depends only on its arguments. Texts and keys are Windows-1252 bytes.
class Encryption {
 public:
  // strText with byte i (from 0) raised by key byte (i + 1) mod L, modulo 256, where the key is
  // strPwd upper-cased (Windows-1252 letters) and L its length; any length of text; an empty
  // key returns strText unchanged; the result always has strText's length.
  std::string EncryptText(std::string_view strText, std::string_view strPwd) const;
  // The inverse of EncryptText with the same key (letter case of the key does not matter).
  std::string DecryptText(std::string_view strText, std::string_view strPwd) const;
};

}  // namespace norvane
