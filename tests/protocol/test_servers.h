// Servers on 127.0.0.1 for protocol tests: a scripted HTTP(S) server that records each request
// and answers a canned reply, and a raw socket server for broken exchanges.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace norvane::testing {

struct RecordedRequest {
  std::string method, path, soap_action, content_type, content_length, expect;
  std::string body;
};

struct CannedReply {
  int status = 200;
  std::string body;
  std::string content_type = "text/xml; charset=utf-8";
};

// The envelope a SOAP server answers with: answer_xml is placed, as it is, inside the body.
std::string ResponseEnvelope(const std::string& body_xml);
// A reply carrying text (escaped here) in one "return" element.
CannedReply AnswerReply(const std::string& text);
// A SOAP fault reply with the given faultstring and HTTP status.
CannedReply FaultReply(const std::string& faultstring, int status = 500);
// The escaped form of text as XML character data (& < > and CR).
std::string XmlEscape(const std::string& text);

class ScriptedServer {
 public:
  // Plain HTTP; with cert and key files, HTTPS.
  ScriptedServer();
  ScriptedServer(const std::string& cert_file, const std::string& key_file);
  ~ScriptedServer();

  int port() const { return port_; }
  std::string domain() const;  // "127.0.0.1:<port>"
  std::string url() const;     // the endpoint URL for this server (http or https)
  // The reply for every following request.
  void Reply(CannedReply reply);
  std::vector<RecordedRequest> requests() const;

 private:
  void Start();
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
  mutable std::mutex mutex_;
  CannedReply reply_;
  std::vector<RecordedRequest> requests_;
};

// Accepts connections and answers each one by a script that gets the socket after the request
// head and the body it announced (as far as it arrives) have been read.
class RawServer {
 public:
  using Script = std::function<void(int socket)>;
  explicit RawServer(Script script);
  ~RawServer();
  int port() const { return port_; }
  std::string url() const;
  int connections() const { return connections_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  Script script_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Writes all of data to the socket.
void SendAll(int socket, const std::string& data);
// Ends the connection with a TCP reset instead of an orderly close.
void ResetConnection(int socket);

}  // namespace norvane::testing
