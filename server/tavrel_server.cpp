#include "server/tavrel_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "server/document_store.h"
#include "server/request_dispatch.h"
#include "server/server_fault.h"
#include "server/soap_envelope.h"
#include "server/user_store.h"
#include "server/xml_text.h"

namespace tavrel {

namespace {

constexpr char kXmlContentType[] = "text/xml; charset=utf-8";

// SOAP 1.1 lets the SOAPAction header be quoted.
bool IsOurSoapAction(std::string action) {
  if (action.size() >= 2 && action.front() == '"' && action.back() == '"') {
    action = action.substr(1, action.size() - 2);
  }
  return action == kSoapAction;
}

// The reply for getContent, escaped straight from the file into one reply buffer of the exact
// size (measured in a first pass), so a large document is held in memory only once.
std::string BuildDocumentReply(StoredDocument& document) {
  std::string chunk(std::size_t{1} << 16, '\0');
  auto for_each_chunk = [&](auto&& use) {
    std::uint64_t offset = 0;
    while (const std::size_t got = document.ReadAt(offset, chunk.data(), chunk.size())) {
      use(std::string_view(chunk.data(), got));
      offset += got;
    }
  };
  std::size_t size = SoapReplyHead().size() + SoapReplyTail().size();
  for_each_chunk([&](std::string_view piece) { size += EscapedTextSize(piece); });
  std::string reply;
  reply.reserve(size);
  reply += SoapReplyHead();
  for_each_chunk([&](std::string_view piece) { AppendEscapedText(reply, piece); });
  reply += SoapReplyTail();
  return reply;
}

class HttpServer final : public RunningServer {
 public:
  explicit HttpServer(const ServerOptions& options)
      : store_(options.store_root),
        users_(options.users_file, options.log, options.login_limits),
        dispatcher_(store_, users_),
        max_request_bytes_(options.max_request_bytes) {
    // Uploads cut short by a crash leave their temporaries behind; none is in progress yet.
    if (const std::size_t stale = store_.RemoveStaleUploads()) {
      std::cerr << "tavrel-server: removed " << stale << " unfinished upload file(s)" << std::endl;
    }
    const bool tls = !options.cert_file.empty() || !options.key_file.empty();
    if (tls) {
      if (options.cert_file.empty() || options.key_file.empty()) {
        throw std::runtime_error("HTTPS needs both a certificate and a key");
      }
      http_ =
          std::make_unique<httplib::SSLServer>(options.cert_file.c_str(), options.key_file.c_str());
      if (!http_->is_valid()) {
        throw std::runtime_error("cannot load the certificate " + options.cert_file.string() +
                                 " or the key " + options.key_file.string());
      }
    } else {
      http_ = std::make_unique<httplib::Server>();
    }
    http_->set_payload_max_length(options.max_request_bytes);
    http_->set_tcp_nodelay(true);
    http_->Post(kEndpointPath,
                [this](const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader& reader) { Serve(request, response, reader); });
    http_->Get(kEndpointPath, [](const httplib::Request&, httplib::Response& response) {
      response.status = 405;
      response.set_header("Allow", "POST");
      response.set_content("Tavrel document server: POST a SOAP sendRequest call here.\n",
                           "text/plain; charset=utf-8");
    });

    const std::string& address = options.bind_address;
    port_ = options.port == 0 ? http_->bind_to_any_port(address)
                              : (http_->bind_to_port(address, options.port) ? options.port : -1);
    if (port_ <= 0) {
      throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(options.port));
    }
    base_url_ = std::string(tls ? "https" : "http") + "://" +
                (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
                std::to_string(port_);
    thread_ = std::thread([this] {
      http_->listen_after_bind();
      listen_returned_ = true;
    });
    // stop() only takes effect once the loop runs, so wait for it here.
    while (!http_->is_running() && !listen_returned_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ~HttpServer() override { Stop(); }

  int port() const override { return port_; }
  std::string base_url() const override { return base_url_; }

  void Stop() override {
    if (!thread_.joinable()) return;
    http_->stop();
    thread_.join();
  }

 private:
  void Serve(const httplib::Request& request, httplib::Response& response,
             const httplib::ContentReader& reader) {
    // The body is read into a buffer owned here, so the envelope can be parsed in place.
    const std::uint64_t declared = request.get_header_value<std::uint64_t>("Content-Length");
    bool too_large = declared > max_request_bytes_;
    std::string body;
    if (!too_large) body.reserve(static_cast<std::size_t>(declared));
    const bool complete = !too_large && reader([&](const char* data, std::size_t length) {
      too_large = length > max_request_bytes_ - body.size();
      if (!too_large) body.append(data, length);
      return !too_large;
    });
    if (!complete) {
      // Refused as a plain HTTP error: the call was never read, so there is nothing to answer.
      response.status = too_large ? 413 : 400;
      response.set_content(too_large ? "Request too large\n" : "Incomplete request\n",
                           "text/plain; charset=utf-8");
      return;
    }
    try {
      if (!IsOurSoapAction(request.get_header_value("SOAPAction"))) {
        throw ServerFault(
            "Missing or unknown SOAPAction header; expected " + std::string(kSoapAction),
            ServerFault::Code::kClient);
      }
      const SoapCall call(body);
      Answer answer = dispatcher_.Handle(call.request(), call.content(), request.remote_addr);
      response.body =
          answer.document ? BuildDocumentReply(*answer.document) : BuildSoapReply(answer.text);
      response.status = 200;
    } catch (const ServerFault& fault) {
      response.body = BuildSoapFault(fault.faultcode(), fault.what());
      response.status = 500;
    } catch (const std::exception& failure) {
      std::cerr << "tavrel-server: request failed: " << failure.what() << std::endl;
      response.body = BuildSoapFault("Server", "The server could not carry out the request");
      response.status = 500;
    }
    response.set_header("Content-Type", kXmlContentType);
  }

  DocumentStore store_;
  UserStore users_;
  RequestDispatcher dispatcher_;
  std::unique_ptr<httplib::Server> http_;
  std::size_t max_request_bytes_;
  int port_ = -1;
  std::string base_url_;
  std::atomic<bool> listen_returned_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<RunningServer> StartServer(const ServerOptions& options) {
  return std::make_unique<HttpServer>(options);
}

}  // namespace tavrel
