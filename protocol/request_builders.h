// The five server operations: each builds its request element and sends it through a Connector
// to GetEndpointURL(account.domain); each returns the call's result and shows nothing. All
// values are UTF-8 and are escaped as XML attribute values (& < > " and TAB LF CR as
// references), so the server reads them back unchanged. A failure of a builder's own steps (an
// unreadable listing, or anything thrown while sending) gives kStepFailed, whose text says what
// failed and why; the dialog then empties its folder chain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/call_result.h"
#include "protocol/connector.h"
#include "protocol/listing.h"
#include "support/doc_types.h"

namespace norvane {

// Edition word carried in vtype by every request.
inline constexpr const char* kEdition = "Standard";

// The server a call goes to (its domain as the user typed it, blanks around it trimmed) and the
// credentials its request carries.
struct ServerAccount {
  std::string domain;
  std::string username;
  std::string password;
};

// One entry of a server folder: the folder, the entry's name and the type a request gives it.
struct ServerEntry {
  std::string dir;
  std::string name;
  DocTypeCode type = doctype::kNone;
};

// The request texts alone (no sending); account.domain is not part of them.
std::string GetFilesRequest(const std::string& dir, const ServerAccount& account,
                            DocTypeCode dtype);
std::string DeleteRequest(const ServerEntry& entry, const ServerAccount& account);
std::string CreateFolderRequest(const ServerEntry& entry, const ServerAccount& account);
std::string GetContentRequest(const ServerEntry& entry, const ServerAccount& account);
std::string SaveFileRequest(const ServerEntry& entry, const ServerAccount& account);

// The longest reply a listing may be: 32767 entries (all a listing can hold) of 4 KiB each,
// room for a name of 255 bytes that needs escaping twice over. A longer one is refused while it
// arrives, with the connection message.
inline constexpr std::uint64_t kMaxListingReplyBytes = std::uint64_t{32767} * 4096;

// Lists dir showing entries of type dtype; a non-empty answer replaces listing (an unreadable
// one leaves in it what was read before the failure, and gives kStepFailed).
CallResult SendGetFiles(const Connector& connector, const ServerAccount& account,
                        const std::string& dir, DocTypeCode dtype, Listing& listing,
                        CallOptions options = {});
CallResult SendDelete(const Connector& connector, const ServerAccount& account,
                      const ServerEntry& entry, const CallOptions& options = {});
CallResult SendCreateFolder(const Connector& connector, const ServerAccount& account,
                            const ServerEntry& entry, const CallOptions& options = {});
CallResult SendGetContent(const Connector& connector, const ServerAccount& account,
                          const ServerEntry& entry, const CallOptions& options = {});
// Sends content as the second argument; empty content sends no second argument.
CallResult SendSaveFile(const Connector& connector, const ServerAccount& account,
                        const ServerEntry& entry, std::string_view content,
                        CallOptions options = {});

}  // namespace norvane
