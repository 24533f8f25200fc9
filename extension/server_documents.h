// Documents that came from a Tavrel server stay server documents: Norvane leaves a record
// <folder>/.tavrel-origin/<file name> next to the work copy it opened. The office's Save of such
// a document stores it back through norvane; a Save As that moves it elsewhere detaches it (the
// work copy it came from and its record go); when the office closes it, its work copy and
// record go.
#pragma once

#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <string>

namespace norvane::extension {

// The job the office runs for every document it opens (see Jobs.xcu).
inline constexpr const char* kDocumentJobImplementation = "vnd.belvano.norvane.DocumentJob";
css::uno::Reference<css::lang::XSingleComponentFactory> DocumentJobFactory();
// The record that makes the file at path a server document.
std::string OriginRecord(const std::string& path);

}  // namespace norvane::extension
