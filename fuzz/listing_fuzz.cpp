// Any text as a folder listing answer: neither reader may crash, the one-pass reader either
// gives up or leaves exactly what the document reader leaves, and the three arrays always keep
// one length.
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
  if (o.names.size() != o.types.size() || o.names.size() != o.access.size()) std::abort();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  norvane::Listing listing;
  const Outcome document = Capture(listing, [&] { norvane::ReadListingDocument(answer, listing); });
  bool taken = false;
  const Outcome plain =
      Capture(listing, [&] { taken = norvane::ReadPlainListing(answer, listing); });
  if (taken && !(plain == document)) std::abort();
  if (!(Capture(listing, [&] { norvane::ParseListing(answer, listing); }) == document)) {
    std::abort();
  }
  return 0;
}
