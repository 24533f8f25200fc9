// Sample content for trying the server without documents of one's own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "server/repository.h"

namespace tavrel {

// Creates store_root if needed and fills it with the folders /Reports, /Reports/2026 and
// /Shared and one document of each type: /Welcome.rtf (100), /Reports/2026/Budget.xml (200),
// /Shared/Binary sample.ppt (300) and /Reports/Annual report.pdf (400). Existing documents
// of those names are replaced; everything else is left alone. Throws on failure.
void CreateDemoContent(const std::filesystem::path& store_root);
// The same content put into any store.
void FillDemoContent(Repository& store);

struct ImportCounts {
  std::size_t folders = 0;
  std::size_t documents = 0;
};
// Copies every folder and document below dir of source into the same place in target, with
// its type; existing folders are kept, documents of the same name replaced. Holds one
// document in memory at a time. Throws ServerFault or std::runtime_error on the first failure.
ImportCounts ImportStore(Repository& source, Repository& target, const std::string& dir = "/");

}  // namespace tavrel
