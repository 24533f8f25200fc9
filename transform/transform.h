// Conversions between a word-processor document's RTF file and its document XML, the lexical
// transcription the document server stores: every group is a G element, every control word a C
// element with the word in its id attribute, every stretch of text a D element.
//
// Bytes below 0x20 other than TAB, LF and CR cannot appear in XML 1.0 text. They are carried
// as character references to U+F000 + byte ("&#xF001;" for 0x01, the private-use mapping
// Windows and Cygwin use for such bytes in file names), which the reverse conversion turns back
// into the byte; so every byte survives the round trip except CR (see ConvertXMLToRTF).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace norvane {

// A file that cannot be read or written; what() names the file and the reason.
class TransformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Document XML of the RTF file at rtf_path, as Windows-1252 bytes; "" for an empty file; throws
// TransformError when the file cannot be read. Groups still open at the end are closed and
// marked <G unclosed="1"> (the way back writes no brace for them), and a closing brace without
// a group is kept as text, so the result is always well-formed. TAB in a control word is
// written "&#9;", since a conforming reader reads a literal TAB in an attribute as a blank.
std::string ConvertRTFToXML(const std::string& rtf_path);

// Document XML of RTF bytes held in memory; same rules as ConvertRTFToXML.
std::string DocumentXmlFromRtf(std::string_view rtf);

// ConvertRTFToXML's result in UTF-8 (each byte above ASCII as its Windows-1252 character), as
// the wire carries it, without a second copy of the document; "" for an empty file.
std::string ConvertRTFToUtf8XML(const std::string& rtf_path);
// DocumentXmlFromRtf's result in UTF-8, as ConvertRTFToUtf8XML.
std::string Utf8DocumentXmlFromRtf(std::string_view rtf);

// Writes the RTF of UTF-8 document XML to rtf_path, replacing the file atomically. Returns false
// (nothing written) for text that is not well-formed; true with nothing written when there is no
// top-level Document element. CR LF and lone CR in the text come back as LF, and literal TAB,
// LF and CR in an id as a blank, as XML parsers deliver them. A G marked unclosed="1" writes
// no closing brace. Throws TransformError when the file cannot be written (the old file stays).
bool ConvertXMLToRTF(std::string_view xml_text, const std::string& rtf_path);

// ConvertXMLToRTF for document XML held as Windows-1252 bytes, as files and the server hold it;
// the same result as converting it to UTF-8 first, without the second copy.
bool ConvertWin1252XMLToRTF(std::string_view xml_text, const std::string& rtf_path);

// Outcome of rendering document XML into RTF bytes in memory.
enum class RtfRendering { kNotWellFormed, kNoDocument, kRendered };

// RTF bytes (Windows-1252) of UTF-8 document XML into rtf; rtf is left empty unless kRendered.
RtfRendering RtfFromDocumentXml(std::string_view xml_text, std::string& rtf);

}  // namespace norvane
