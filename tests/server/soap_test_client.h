// A minimal SOAP caller for the server tests: writes the envelope a Tavrel client sends and
// reads the answer or fault out of the reply, with pugixml on both sides.
#pragma once

#include <httplib.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "harness/scratch_server.h"

namespace tavrel::testing {

using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

// "<op a="v" ... />" with the values escaped as XML attributes.
std::string RequestElement(const std::string& operation, Attributes attributes);

// The sendRequest envelope with ns1 = request and, when content is not empty, ns2 = content.
std::string Envelope(const std::string& request, const std::string& content = "");

struct SoapReply {
  int status = 0;      // HTTP status, 0 when no reply came
  std::string body;    // the raw reply
  std::string answer;  // text of the return element
  std::string fault;   // faultstring, empty when there is none
};

// Posts body with the sendRequest SOAPAction to the endpoint and decodes the reply.
SoapReply PostEnvelope(httplib::Client& client, const std::string& body);

// A client bound to server, and calls carrying the server's test user unless told otherwise.
class SoapCaller {
 public:
  explicit SoapCaller(const ScratchServer& server);
  // A plain-HTTP server at base_url ("http://127.0.0.1:PORT") with this user.
  SoapCaller(const std::string& base_url, std::string user, std::string password);
  SoapReply Call(const std::string& operation, Attributes attributes,
                 const std::string& content = "");
  SoapReply GetFiles(const std::string& dir);
  SoapReply CreateFolder(const std::string& dir, const std::string& name);
  SoapReply Delete(const std::string& dir, const std::string& name, int type);
  SoapReply GetContent(const std::string& dir, const std::string& name);
  SoapReply SaveFile(const std::string& dir, const std::string& name, int type,
                     const std::string& content);
  httplib::Client& client() { return client_; }

 private:
  std::string user_;
  std::string password_;
  httplib::Client client_;
};

}  // namespace tavrel::testing
