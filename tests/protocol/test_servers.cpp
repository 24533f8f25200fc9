#include "test_servers.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace norvane::testing {

// Escapes one byte at a time, and only & < > and CR; quotes pass unchanged, so the result fits
// character data: "a<b\r" becomes "a&lt;b&#13;".
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ResponseEnvelope(const std::string& body_xml) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
         "<SOAP-ENV:Body>\n" +
         body_xml + "\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n";
}

CannedReply AnswerReply(const std::string& text) {
  // The text is escaped so that markup such as "<files/>" arrives as character data of the return
  // element and is read back as the same text.
  return {200, ResponseEnvelope("<ns1:sendRequestResponse xmlns:ns1=\"urn:xmladmin-request\">"
                                "<return>" +
                                XmlEscape(text) +
                                "</return>"
                                "</ns1:sendRequestResponse>")};
}

CannedReply FaultReply(const std::string& faultstring, int status) {
  return {status, ResponseEnvelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                   "<faultstring>" +
                                   XmlEscape(faultstring) +
                                   "</faultstring>"
                                   "</SOAP-ENV:Fault>")};
}

ScriptedServer::ScriptedServer() : server_(std::make_unique<httplib::Server>()) {
  Start();
}

ScriptedServer::ScriptedServer(const std::string& cert_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())),
      tls_(true) {
  // An unusable certificate throws before Start, so no listener thread is started.
  if (!server_->is_valid()) throw std::runtime_error("test certificate not usable");
  Start();
}

void ScriptedServer::Start() {
  // The ".*" pattern accepts any path, so a request to a wrong path is still recorded and can be
  // checked.
  server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
    // The handler runs on the server's threads while the test calls Reply and requests, so both
    // sides take this lock.
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, req.get_header_value("SOAPAction"),
                         req.get_header_value("Content-Type"),
                         req.get_header_value("Content-Length"), req.get_header_value("Expect"),
                         req.body});
    res.status = reply_.status;
    res.set_content(reply_.body, reply_.content_type);
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  // A port that is not positive means binding failed.
  if (port_ <= 0) throw std::runtime_error("cannot bind a test port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is lost on a server that is not running yet.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedServer::~ScriptedServer() {
  // Start waited until the server was running, so this stop reaches it, listen_after_bind returns
  // and the join can finish.
  server_->stop();
  thread_.join();
}

std::string ScriptedServer::domain() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string ScriptedServer::url() const {
  return (tls_ ? "https://" : "http://") + domain() + "/servlet/XMLSOAPRouter";
}

void ScriptedServer::Reply(CannedReply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

std::vector<RecordedRequest> ScriptedServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so requests arriving later do not change what the test
  // holds.
  return requests_;
}

namespace {

// Reads the request head and as much of the announced body as arrives within two seconds.
void ReadRequest(int s) {
  // A two-second receive timeout ends recv when a client announces more body than it sends,
  // instead of blocking the accept loop.
  timeval tv{2, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string data;
  char buf[65536];
  std::size_t head_end = std::string::npos;
  std::size_t wanted = 0;
  for (;;) {
    // Done once the head, its four-byte blank line and the announced body are in: a head ending at
    // offset 100 with Content-Length 50 stops at 154 bytes.
    if (head_end != std::string::npos && data.size() >= head_end + 4 + wanted) return;
    const ssize_t n = recv(s, buf, sizeof buf, 0);
    // A close, an error or the timeout ends the read with whatever arrived.
    if (n <= 0) return;
    data.append(buf, static_cast<std::size_t>(n));
    if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
      const std::size_t at = data.find("Content-Length: ");
      // Only a Content-Length inside the head counts; 16 is the length of "Content-Length: ", so
      // the number is parsed right after it.
      if (at != std::string::npos && at < head_end)
        wanted = std::strtoul(&data[at + 16], nullptr, 10);
    }
  }
}

}  // namespace

RawServer::RawServer(Script script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The zeroed address has port 0, so bind takes any free loopback port and getsockname reads back
  // which one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on a test port");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms poll timeout makes the loop see stop_ within that time, which the destructor's
      // join waits for.
      if (poll(&p, 1, 50) <= 0) continue;
      const int s = accept(listener_, nullptr, nullptr);
      if (s < 0) continue;
      // Counted at accept, before the request is read or the script runs.
      ++connections_;
      ReadRequest(s);
      script_(s);
      // The server closes the socket after the script returns, so scripts leave closing to it.
      close(s);
    }
  });
}

RawServer::~RawServer() {
  stop_ = true;
  thread_.join();
  // The listener is closed only after the thread that polls it has ended.
  close(listener_);
}

std::string RawServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/servlet/XMLSOAPRouter";
}

void SendAll(int s, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE; on any error
    // the rest of data is dropped without notice.
    const ssize_t n = send(s, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void ResetConnection(int s) {
  // The reset is sent when the socket is closed, which RawServer does after the script returns.
  linger l{1, 0};  // closing now sends a reset
  setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

}  // namespace norvane::testing
