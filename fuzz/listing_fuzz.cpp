// Any text as a folder listing answer: neither reader may crash, the one-pass reader either
// gives up or leaves exactly what the document reader leaves, and every finished read keeps the
// three arrays at one length (a give-up of the one-pass reader leaves them for the document
// reader to overwrite).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "protocol/listing.h"
#include "protocol/listing_reader.h"

namespace {

struct Outcome {
  std::vector<std::string> names;
  std::vector<std::int16_t> types, access;
  std::optional<std::string> error;
  bool operator==(const Outcome&) const = default;
};

template <typename Read>
Outcome Capture(norvane::Listing& s, Read read) {
  s.FileNames = {"old 1", "old 2"};
  s.FileTypes = {1, 100};
  s.FileAccess = {5, 6};
  Outcome o;
  try {
    read();
  } catch (const norvane::ListingError& e) {
    o.error = e.what();
  }
  o.names = s.FileNames;
  o.types = s.FileTypes;
  o.access = s.FileAccess;
  return o;
}

bool OneLength(const Outcome& o) {
  return o.names.size() == o.types.size() && o.names.size() == o.access.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  norvane::Listing listing;
  const Outcome document = Capture(listing, [&] { norvane::ReadListingDocument(answer, listing); });
  bool taken = false;
  const Outcome plain =
      Capture(listing, [&] { taken = norvane::ReadPlainListing(answer, listing); });
  if (!OneLength(document) || (taken && !(plain == document))) std::abort();
  if (!(Capture(listing, [&] { norvane::ParseListing(answer, listing); }) == document)) {
    std::abort();
  }
  return 0;
}
