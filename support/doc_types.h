// Document-type codes shared by the automation entry, the listing and the requests.
#pragma once

#include <cstdint>

namespace norvane {

using DocTypeCode = std::int16_t;

namespace doctype {
inline constexpr DocTypeCode kNone = 0;            // no type given: the listing shows every entry
inline constexpr DocTypeCode kFolder = 1;          // folder entry; type of createFolder
inline constexpr DocTypeCode kContent = 2;         // the type every getContent carries
inline constexpr DocTypeCode kWord = 100;          // word-processor document (document XML)
inline constexpr DocTypeCode kSpreadsheet = 200;   // workbook (XML Spreadsheet text)
inline constexpr DocTypeCode kPresentation = 300;  // presentation (Base64 in a ppt envelope)
inline constexpr DocTypeCode kPdf = 400;           // PDF: its open and save do nothing
}  // namespace doctype

}  // namespace norvane
