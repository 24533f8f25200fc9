// The two readers behind ParseListing: a one-pass reader for the ordinary form of a listing
// answer, and the document reader that handles every answer.
#pragma once

#include <string>

#include "protocol/listing.h"

namespace norvane {

// Reads an answer of the ordinary form (optional XML declaration, a "files" root whose children
// are empty elements with attributes only, whitespace between them) straight into listing.
// False when the answer holds anything else or a value the listing rejects; the listing may
// then be half written and must be replaced by ReadListingDocument.
bool ReadPlainListing(const std::string& answer, Listing& listing);
// Reads any answer through a full XML parse, with the results and failures of ParseListing.
void ReadListingDocument(const std::string& answer, Listing& listing);

}  // namespace norvane
