// Sample content for trying the server without documents of one's own.
#pragma once

#include <filesystem>

namespace tavrel {

// Creates store_root if needed and fills it with the folders /Reports, /Reports/2026 and
// /Shared and one document of each type: /Welcome.rtf (100), /Reports/2026/Budget.xml (200),
// /Shared/Binary sample.ppt (300) and /Reports/Annual report.pdf (400). Existing documents
// of those names are replaced; everything else is left alone. Throws on failure.
void CreateDemoContent(const std::filesystem::path& store_root);

}  // namespace tavrel
