// The folder listing answer ("files" root) and the lookups on the shared listing.
#pragma once

#include <stdexcept>
#include <string>

#include "automation/doc_types.h"

namespace norvane {

// A listing that could not be read to the end; the shared arrays keep what was read.
struct ListingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Replaces Shared().FileNames/FileTypes/FileAccess from answer (UTF-8); throws ListingError.
void ParseFileList(const std::string& answer);
// Type of the first entry named name (exact match), else 0.
DocTypeCode GetFileType(const std::string& name);
// True when an entry is named name (exact match).
bool IsInFileList(const std::string& name);

}  // namespace norvane
