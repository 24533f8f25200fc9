// Carries out one request element (getFiles, delete, createFolder, getContent, saveFile).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/document_text.h"
#include "server/repository.h"
#include "server/user_store.h"

namespace tavrel {

// Access code given to every listed entry: 1 read + 2 write + 4 delete. Every user who can
// log in may do everything, so all entries carry full access.
inline constexpr int kFullAccess = 7;

// A request element is a handful of attributes; anything longer is not one.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

// The answer text of a request, or the opened document that is the answer of getContent.
struct Answer {
  std::string text;
  std::optional<StoredDocument> document;
};

// What a call was, as far as it could be read, for the counters and the access log.
struct CallInfo {
  std::string operation;  // the request element's name, as sent
  std::string user;       // the user name, as sent
  std::optional<LoginOutcome> login;
};

class RequestDispatcher {
 public:
  RequestDispatcher(Repository& store, UserStore& users) : store_(store), users_(users) {}

  // Parses request (one XML element of at most kMaxRequestBytes), checks its credentials as
  // coming from client_address and carries it out; content is the document of a saveFile.
  // Every success has a non-empty answer ("OK" for delete, createFolder and saveFile). Throws
  // ServerFault for ill-formed requests, wrong credentials, logins backing off, unknown
  // operations and refused operations.
  // info, when given, learns the operation, user and login outcome even when Handle throws.
  Answer Handle(std::string_view request, const DocumentText& content,
                std::string_view client_address = "", CallInfo* info = nullptr);

 private:
  Repository& store_;
  UserStore& users_;
};

// The listing answer: <files> with one <file name=".." type=".." access=".."/> per entry.
std::string BuildListing(const std::vector<StoreEntry>& entries);

}  // namespace tavrel
