// The five server operations: each builds its request element, sends it through the transport's
// ServerConnector (created on first use) to GetEndpointURL(Transport().Connection's domain) and
// returns the answer ("" on failure). All values are UTF-8 and are escaped as XML attribute
// values (& < > " and TAB LF CR as references), so the server reads them back unchanged.
// A failure of a builder's own steps (an unreadable listing) shows what failed and why, empties
// the folder chain (Transport().Connection->ClearFolderChain()) and answers "".
#pragma once

#include <cstdint>
#include <string>

#include "support/doc_types.h"

namespace norvane {

// Edition word carried in vtype by every request.
inline constexpr const char* kEdition = "Standard";

// The request texts alone (no sending).
std::string GetFilesRequest(const std::string& dir, const std::string& username,
                            const std::string& password, DocTypeCode dtype);
std::string DeleteRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                          const std::string& username, const std::string& password);
std::string CreateFolderRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                                const std::string& username, const std::string& password);
std::string GetContentRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                              const std::string& username, const std::string& password);
std::string SaveFileRequest(const std::string& dir, const std::string& name, DocTypeCode type,
                            const std::string& username, const std::string& password);

// The longest reply a listing may be: 32767 entries (all a listing can hold) of 4 KiB each,
// room for a name of 255 bytes that needs escaping twice over. A longer one is refused while it
// arrives, with the connection message.
inline constexpr std::uint64_t kMaxListingReplyBytes = std::uint64_t{32767} * 4096;

// Lists dir showing entries of type dtype; a non-empty answer replaces Transport().LastListing.
std::string SendGetFiles(const std::string& dir, const std::string& username,
                         const std::string& password, DocTypeCode dtype);
std::string SendDelete(const std::string& dir, const std::string& name, DocTypeCode type,
                       const std::string& username, const std::string& password);
std::string SendCreateFolder(const std::string& dir, const std::string& name, DocTypeCode type,
                             const std::string& username, const std::string& password);
std::string SendGetContent(const std::string& dir, const std::string& name, DocTypeCode type,
                           const std::string& username, const std::string& password);
// Sends content as the second argument; empty content sends no second argument.
std::string SendSaveFile(const std::string& dir, const std::string& name, DocTypeCode type,
                         const std::string& username, const std::string& password,
                         const std::string& content);

}  // namespace norvane
