// Large RTF documents built for the conversion benchmarks: one rich in pictures (long hex runs
// between dense formatting), one of formatted text only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane::bench {

// Yields a repeatable pseudo-random stream, because each instance starts from the same seed; both
// documents therefore come out byte-identical on every run.
class WordSource {
 public:
  std::uint32_t Next() {
    // Linear congruential step; unsigned arithmetic wraps it modulo 2^32.
    state_ = state_ * 1664525u + 1013904223u;
    // Drops the low 8 bits, whose period is short in a power-of-two-modulus generator, leaving a
    // 24-bit value.
    return state_ >> 8;
  }
  const char* Word() {
    static const char* const kWords[] = {
        "the",          "quick",    "brown",      "fox",    "jumps",        "over",     "lazy",
        "dog",          "document", "server",     "folder", "r\xe9sum\xe9", "na\xefve", "price",
        "\x80\x31\x32",  // Windows-1252's euro sign, then "12" ("\x8012" would be one escape)
        "A&B",          "x<y",      "\"quoted\"", "it's",   "paragraph",    "table",    "cell",
        "row",          "font",     "color"};
    return kWords[Next() % (sizeof kWords / sizeof kWords[0])];
  }

 private:
  std::uint32_t state_ = 12345;
};

// One formatted paragraph: about one control word per 9 bytes.
inline void AppendParagraph(std::string& rtf, WordSource& words) {
  // The paragraph starts from reset formatting, so the state left by the previous one never
  // carries over.
  rtf += "\\pard\\plain\\s1\\ql\\li0\\ri0\\sa120\\f0\\fs24\\cf1 ";
  for (int sentence = 0; sentence < 3; ++sentence) {
    rtf += words.Word();
    rtf += ' ';
    rtf += "{\\b ";
    rtf += words.Word();
    rtf += "}";
    rtf += " \\i ";
    rtf += words.Word();
    rtf += "\\i0  ";
    rtf += words.Word();
    // "\'e9" is a hex-escaped Windows-1252 byte; the "\~" and "\{"/"\}" that follow are a
    // non-breaking space and literal braces.
    rtf += "\\'e9\\tab ";
    rtf += words.Word();
    rtf += "\\~\\{";
    rtf += words.Word();
    rtf += "\\}";
    rtf += "\\ul ";
    rtf += words.Word();
    rtf += "\\ulnone\\f1\\fs20 ";
    rtf += words.Word();
    rtf += "\\f0\\fs24  and ";
    rtf += words.Word();
    rtf += ", ";
    rtf += words.Word();
    rtf += ". ";
  }
  rtf += "\\par\n";
}

inline void AppendPicture(std::string& rtf, WordSource& words) {
  // 64 lines of 128 hex digits give 8192 digits of picture data, each drawn from the low 4 bits of
  // Next().
  rtf += "{\\*\\shppict{\\pict\\picscalex100\\picscaley100\\picw5000\\pich3000\\pngblip\n";
  static const char kHex[] = "0123456789abcdef";
  for (int line = 0; line < 64; ++line) {
    for (int i = 0; i < 128; ++i) rtf += kHex[words.Next() & 15];
    rtf += '\n';
  }
  rtf += "}}\n";
}

inline std::string RtfHeader() {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New "
         "Roman;}}{\\colortbl;\\red0\\green0\\blue0;}\n";
}

inline std::string PictureRichRtf(std::size_t size) {
  WordSource words;
  std::string rtf = RtfHeader();
  // The loop checks the size only between appends, so the text overshoots size by up to one round;
  // the extra 64 KiB covers that.
  rtf.reserve(size + 65536);
  while (rtf.size() < size) {
    AppendPicture(rtf, words);
    for (int i = 0; i < 8; ++i) AppendParagraph(rtf, words);
  }
  rtf += "}";
  return rtf;
}

inline std::string TextHeavyRtf(std::size_t size) {
  WordSource words;
  std::string rtf = RtfHeader();
  // Stops only once size is reached or passed.
  rtf.reserve(size + 65536);
  while (rtf.size() < size) AppendParagraph(rtf, words);
  // Closes the group that the header's "{\rtf1" opened.
  rtf += "}";
  return rtf;
}

}  // namespace norvane::bench
