// The network side: one event loop thread serves every connection (so slow or idle clients
// cost a socket and a few kilobytes, not a thread), and a pool of worker threads carries out
// the calls, which may block on the disk or on a password check.
#include "server/tavrel_server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> in C++20 mode.
// clang-format off
#include <utility>
// clang-format on

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "server/document_store.h"
#include "server/envelope_scan.h"
#include "server/envelope_stream.h"
#include "server/pg_repository.h"
#include "server/request_body.h"
#include "server/request_head.h"
#include "server/server_fault.h"
#include "server/server_metrics.h"
#include "server/soap_service.h"
#include "server/user_store.h"

namespace tavrel {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr char kXmlContentType[] = "text/xml; charset=utf-8";
constexpr char kTextContentType[] = "text/plain; charset=utf-8";
constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kHeaderLimit = 16 * 1024;
// After refusing a request whose body is still arriving, this much more is read (and
// dropped) before closing, so the client can take the reply in before the connection resets.
constexpr std::size_t kMaxDrainBytes = std::size_t{1} << 20;
constexpr auto kCloseTimeout = std::chrono::seconds(2);
// How long Stop waits for replies still being sent.
constexpr auto kStopTimeout = std::chrono::seconds(5);

// Threads parsing large calls at once; more wait in line (their bodies in temporary files).
constexpr std::size_t kLargeCallWorkers = 4;
// Large calls received in full and not yet carried out: beyond this many, other large bodies
// stop being read (the clients wait on TCP flow control) until the line gets shorter, so a crowd
// of large uploads costs the event loop no more than the workers can take.
constexpr std::size_t kMaxLargeCallsAhead = 2 * kLargeCallWorkers;
constexpr auto kResumeInterval = std::chrono::milliseconds(100);

// Gives the calling thread a lower CPU priority (nice 10) for the rest of its life: under load
// the scheduler then prefers the threads serving small calls. Best effort: a failure leaves the
// thread as it was.
void LowerThisThreadsPriority() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Called on the event loop when the server stops.
  virtual void Abandon() = 0;
  // Called on the event loop: reading a paused large body goes on.
  virtual void ResumeBody() = 0;
};

std::unique_ptr<Repository> OpenRepository(const ServerOptions& options) {
  if (options.database_uri.empty()) return std::make_unique<DocumentStore>(options.store_root);
  try {
    return std::make_unique<PgRepository>(
        options.database_uri, options.database_connections,
        PgTimeouts{options.database_statement_timeout, options.database_lock_timeout});
  } catch (const PgError& error) {
    throw std::runtime_error(error.what());
  }
}

std::unique_ptr<UserStore> OpenUsers(const ServerOptions& options, Repository& store) {
  if (options.database_uri.empty()) {
    return std::make_unique<UserStore>(options.users_file, options.log, options.login_limits);
  }
  auto& database = static_cast<PgRepository&>(store);
  return std::make_unique<UserStore>(
      "database", [&database] { return database.UsersText(); }, options.log, options.login_limits);
}

// What every connection shares.
struct Shared {
  explicit Shared(const ServerOptions& server_options)
      : options(server_options),
        store(OpenRepository(options)),
        users(OpenUsers(options, *store)),
        // Twice the largest body: one large call parses while a second one waits.
        soap(*store, *users, 2 * options.max_request_bytes, options.log, &metrics),
        // Workers block on the disk and on password checks; enough of them that requests with
        // remembered credentials find one while every password check slot has a queue.
        workers(static_cast<std::size_t>(options.login_limits.concurrent_checks +
                                         options.login_limits.waiting_checks + 16)),
        large_workers(kLargeCallWorkers) {}

  ServerOptions options;
  ServerMetrics metrics;
  std::unique_ptr<Repository> store;
  std::unique_ptr<UserStore> users;
  SoapService soap;
  std::optional<ssl::context> tls;
  std::atomic<bool> stopping{false};

  mutable std::mutex sessions_mutex;
  std::condition_variable sessions_changed;
  std::map<SessionBase*, std::weak_ptr<SessionBase>> sessions;

  net::thread_pool workers;
  // Calls with bodies too large to keep in memory: parsing one takes the CPU for a while, so
  // they run apart, at a lower priority, and small calls find a worker and a core meanwhile.
  net::thread_pool large_workers;
  // Declared last: destroyed first, with any handler still queued in it.
  net::io_context loop{1};
  // Only used on the loop: large calls handed to large_workers and not finished, the sessions
  // that paused a large body meanwhile (oldest first), and the timer that resumes them.
  std::size_t large_in_flight = 0;
  std::deque<std::shared_ptr<SessionBase>> paused;  // held: no operation of theirs is pending
  net::steady_timer resume_timer{loop};

  // Lets paused bodies go on reading while fewer large calls than the limit are in line.
  void ResumePaused() {
    std::size_t room = kMaxLargeCallsAhead - std::min(large_in_flight, kMaxLargeCallsAhead);
    while (room > 0 && !paused.empty()) {
      const std::shared_ptr<SessionBase> next = std::move(paused.front());
      paused.pop_front();
      next->ResumeBody();
      --room;
    }
    if (paused.empty() || stopping) return;
    resume_timer.expires_after(kResumeInterval);
    resume_timer.async_wait([this](beast::error_code error) {
      if (!error) ResumePaused();
    });
  }
};

// What a plain reply carries besides its status and text, each named where it is given.
struct TextReply {
  bool close = false;
  const char* allow = "POST";  // sent with 405 Method Not Allowed only
  const char* content_type = kTextContentType;
};

template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  Session(Shared& shared, tcp::socket socket, std::string client) requires(!kTls)
      : shared_(shared), stream_(std::move(socket)), client_(std::move(client)) {}
  Session(Shared& shared, tcp::socket socket, std::string client) requires(kTls)
      : shared_(shared), stream_(std::move(socket), *shared.tls), client_(std::move(client)) {}

  ~Session() override {
    {
      const std::lock_guard lock(shared_.sessions_mutex);
      shared_.sessions.erase(this);
    }
    shared_.sessions_changed.notify_all();
  }

  void Start() {
    {
      const std::lock_guard lock(shared_.sessions_mutex);
      shared_.sessions.emplace(this, this->weak_from_this());
    }
    if constexpr (kTls) {
      phase_ = Phase::kReading;
      Lowest().expires_after(shared_.options.header_timeout);
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code error) {
                                if (error) return self->Drop();
                                self->ReadHeader();
                              });
    } else {
      ReadHeader();
    }
  }

  void Abandon() override {
    if (phase_ == Phase::kReading || phase_ == Phase::kClosing) Drop();
  }

  void ResumeBody() override {
    if (!paused_) return;
    paused_ = false;
    paused_time_ += Clock::now() - paused_since_;
    ReadBody();
  }

 private:
  enum class Phase { kReading, kHandling, kWriting, kClosing };

  beast::tcp_stream& Lowest() { return beast::get_lowest_layer(stream_); }

  // Transfers must keep up with the minimum rate once the grace time is over.
  Clock::time_point Deadline(Clock::time_point start, std::uint64_t bytes) const {
    const std::uint64_t rate = std::max<std::size_t>(shared_.options.min_transfer_rate, 1);
    return start + shared_.options.header_timeout +
           std::chrono::microseconds(bytes / rate * 1000000 + bytes % rate * 1000000 / rate);
  }

  void ReadHeader() {
    if (shared_.stopping) return Close();
    phase_ = Phase::kReading;
    parser_.reset();
    version_ = 11;
    Lowest().expires_after(shared_.options.header_timeout);
    ReadRawHeader();
  }

  // The whole head first, so that its raw lines can be checked before the parser reads them.
  void ReadRawHeader() {
    const std::string_view held(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    if (const std::size_t end = held.find("\r\n\r\n"); end != std::string_view::npos) {
      return OnRawHeader(end + 4);
    }
    if (held.size() >= kHeaderLimit) return Drop();  // longer than a head may be
    stream_.async_read_some(
        buffer_.prepare(kHeaderLimit - held.size()),
        [self = this->shared_from_this()](beast::error_code error, std::size_t got) {
          if (error) return self->Drop();
          self->buffer_.commit(got);
          self->ReadRawHeader();
        });
  }

  void OnRawHeader(std::size_t head_size) {
    const std::string_view head(static_cast<const char*>(buffer_.data().data()), head_size);
    switch (CheckRequestHead(head)) {
      case HeadProblem::kFoldedLine:
        return SendText(http::status::bad_request, "Folded header lines are not accepted\n",
                        {.close = true});
      case HeadProblem::kTransferEncodingOther:
        return SendText(http::status::not_implemented,
                        "Only the chunked transfer coding is implemented\n", {.close = true});
      case HeadProblem::kNone:
        break;
    }
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](
                                beast::error_code parsed, std::size_t) { self->OnHeader(parsed); });
  }

  void OnHeader(beast::error_code error) {
    // A request line that is not HTTP, or fields the parser refuses: nobody to answer.
    if (error) return Drop();
    const auto& request = parser_->get();
    version_ = request.version();
    keep_alive_ = request.keep_alive();
    const bool metrics = shared_.options.metrics && request.target() == kMetricsPath;
    if (request.target() == kHealthPath || metrics) {
      if (request.method() != http::verb::get) {
        return SendText(http::status::method_not_allowed, "GET only\n", {.allow = "GET"});
      }
      if (metrics) {
        return SendText(http::status::ok, shared_.metrics.Exposition(OpenConnections()),
                        {.content_type = kMetricsContentType});
      }
      return CheckHealth();
    }
    if (request.target() != kEndpointPath) {
      return SendText(http::status::not_found, "Not Found\n");
    }
    if (request.method() != http::verb::post) {
      return SendText(http::status::method_not_allowed,
                      "Tavrel document server: POST a SOAP sendRequest call here.\n");
    }
    call_start_ = Clock::now();
    received_ = 0;
    paused_time_ = {};
    const auto declared = parser_->content_length();
    if (declared && *declared > shared_.options.max_request_bytes) {
      call_.emplace();
      return SendText(http::status::payload_too_large, "Request too large\n");
    }
    soap_action_ = std::string(request["SOAPAction"]);
    body_ = EnvelopeStream();
    scanner_ = EnvelopeScanner();
    received_ = 0;
    if (beast::iequals(request[http::field::expect], "100-continue")) {
      auto go_on =
          std::make_shared<http::response<http::empty_body>>(http::status::continue_, version_);
      Lowest().expires_after(shared_.options.header_timeout);
      http::async_write(
          stream_, *go_on,
          [self = this->shared_from_this(), go_on](beast::error_code sent, std::size_t) {
            if (sent) return self->Drop();
            self->body_start_ = Clock::now();
            self->ReadBody();
          });
      return;
    }
    body_start_ = Clock::now();
    ReadBody();
  }

  void ReadBody() {
    if (parser_->is_done()) return Dispatch();
    if (!chunk_) chunk_ = std::make_unique<char[]>(kChunkBytes);
    auto& body = parser_->get().body();
    body.data = chunk_.get();
    body.size = kChunkBytes;
    // Time spent paused by the server is not the client's.
    Lowest().expires_at(Deadline(body_start_ + paused_time_, received_));
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                            self->OnBodyPart(error);
                          });
  }

  void OnBodyPart(beast::error_code error) {
    if (error == http::error::need_buffer) error = {};
    if (error) return Drop();  // cut off, too slow, or a broken chunked encoding
    const std::size_t got = kChunkBytes - parser_->get().body().size;
    received_ += got;
    if (received_ > shared_.options.max_request_bytes) {
      call_.emplace();
      return SendText(http::status::payload_too_large, "Request too large\n");
    }
    try {
      const std::string_view bytes(chunk_.get(), got);
      scanner_.Feed(bytes);
      body_.Feed(bytes);
    } catch (const ServerFault& fault) {
      return SendSoap(FaultReply(fault.faultcode(), fault.what()), true);
    } catch (const std::exception& failure) {
      shared_.options.log(std::string("request failed: ") + failure.what());
      return SendSoap(FaultReply("Server", "The server could not carry out the request"), true);
    }
    if (received_ > RequestBody::kInMemoryBytes && !parser_->is_done() &&
        shared_.large_in_flight >= kMaxLargeCallsAhead) {
      return Pause();
    }
    ReadBody();
  }

  void Pause() {
    paused_ = true;
    paused_since_ = Clock::now();
    Lowest().expires_never();
    const bool first = shared_.paused.empty();
    shared_.paused.push_back(this->shared_from_this());
    if (first) shared_.ResumePaused();  // starts the timer
  }

  void Dispatch() {
    phase_ = Phase::kHandling;
    Lowest().expires_never();
    chunk_.reset();
    const bool large = body_.received() > RequestBody::kInMemoryBytes;
    if (large) ++shared_.large_in_flight;
    auto handle = [self = this->shared_from_this(), large] {
      if (large) LowerThisThreadsPriority();
      auto reply = std::make_shared<SoapReplyMessage>(
          self->shared_.soap.Handle(self->soap_action_, std::move(self->body_), self->client_));
      net::post(self->shared_.loop, [self, reply, large] {
        if (large) {
          --self->shared_.large_in_flight;
          self->shared_.ResumePaused();
        }
        self->SendSoap(std::move(*reply), false);
      });
    };
    if (large) {
      net::post(shared_.large_workers, std::move(handle));
    } else {
      net::post(shared_.workers, std::move(handle));
    }
  }

  bool CloseAfterReply(bool close) const {
    // A body not read to its end leaves the connection out of step.
    return close || !keep_alive_ || shared_.stopping || !parser_ || !parser_->is_done();
  }

  void SendText(http::status status, std::string text, TextReply reply = {}) {
    auto response = std::make_shared<http::response<http::string_body>>(status, version_);
    response->set(http::field::content_type, reply.content_type);
    if (status == http::status::method_not_allowed) response->set(http::field::allow, reply.allow);
    response->body() = std::move(text);
    Send(response, reply.close);
  }

  std::size_t OpenConnections() const {
    const std::lock_guard lock(shared_.sessions_mutex);
    return shared_.sessions.size();
  }

  // The health answer comes from a worker: a database round trip may take its time.
  void CheckHealth() {
    phase_ = Phase::kHandling;
    net::post(shared_.workers, [self = this->shared_from_this()] {
      std::string problem;
      try {
        self->shared_.store->CheckHealth();
      } catch (const std::exception& failure) {
        problem = Printable(failure.what());
      }
      net::post(self->shared_.loop, [self, problem] {
        if (problem.empty()) return self->SendText(http::status::ok, "ok\n");
        self->SendText(http::status::service_unavailable, "unavailable: " + problem + "\n");
      });
    });
  }

  // Counts the call just answered (or cut short) and writes its access log line.
  void FinishCall(std::uint64_t bytes_out) {
    if (!call_) return;
    CallRecord call = std::move(*call_);
    call_.reset();
    call.duration = Clock::now() - call_start_;
    call.bytes_in = received_;
    call.bytes_out = bytes_out;
    shared_.metrics.CountCall(call);
    shared_.options.log(AccessLogLine(call, client_, std::chrono::system_clock::now()));
  }

  void SendSoap(SoapReplyMessage reply, bool close) {
    call_.emplace(std::move(reply.call));
    if (reply.document) return SendDocument(std::move(*reply.document), close);
    auto response = std::make_shared<http::response<http::string_body>>(
        http::int_to_status(reply.status), version_);
    response->set(http::field::content_type, kXmlContentType);
    response->body() = std::move(reply.body);
    Send(response, close);
  }

  void Send(const std::shared_ptr<http::response<http::string_body>>& response, bool close) {
    phase_ = Phase::kWriting;
    close_after_ = CloseAfterReply(close);
    response->keep_alive(!close_after_);
    response->prepare_payload();
    reply_bytes_ = response->body().size();
    Lowest().expires_at(Deadline(Clock::now(), response->body().size()));
    http::async_write(stream_, *response,
                      [self = this->shared_from_this(), response](
                          beast::error_code error, std::size_t) { self->AfterReply(error); });
  }

  // getContent: the header, then the document escaped piece by piece as the client takes it.
  void SendDocument(DocumentReply document, bool close) {
    phase_ = Phase::kWriting;
    close_after_ = CloseAfterReply(close);
    document_.emplace(std::move(document));
    document_response_.emplace(http::status::ok, version_);
    document_response_->set(http::field::content_type, kXmlContentType);
    document_response_->keep_alive(!close_after_);
    document_response_->content_length(document_->size());
    document_response_->body().data = nullptr;
    document_response_->body().more = true;
    document_serializer_.emplace(*document_response_);
    write_start_ = Clock::now();
    sent_ = 0;
    Lowest().expires_at(Deadline(write_start_, 0));
    http::async_write_header(
        stream_, *document_serializer_,
        [self = this->shared_from_this()](beast::error_code error, std::size_t) {
          if (error) {
            self->FinishCall(0);
            return self->Drop();
          }
          self->WriteDocumentPiece();
        });
  }

  void WriteDocumentPiece() {
    std::string_view piece;
    try {
      piece = document_->Next();
    } catch (const std::exception& failure) {
      // The status line is out already: all that is left is to cut the reply short.
      shared_.options.log(std::string("reading a document failed: ") + failure.what());
      shared_.metrics.CountStoreError();
      if (call_) call_->outcome = CallOutcome::kError;
      FinishCall(sent_);
      return Drop();
    }
    auto& body = document_response_->body();
    body.data = piece.empty() ? nullptr : const_cast<char*>(piece.data());
    body.size = piece.size();
    body.more = !piece.empty();
    Lowest().expires_at(Deadline(write_start_, sent_));
    http::async_write(stream_, *document_serializer_,
                      [self = this->shared_from_this(), last = piece.empty()](
                          beast::error_code error, std::size_t written) {
                        if (error == http::error::need_buffer) error = {};
                        self->sent_ += written;
                        if (error) {
                          self->FinishCall(self->sent_);
                          return self->Drop();
                        }
                        if (last) return self->AfterReply({});
                        self->WriteDocumentPiece();
                      });
  }

  void AfterReply(beast::error_code error) {
    FinishCall(document_ ? sent_ : reply_bytes_);
    document_serializer_.reset();
    document_response_.reset();
    document_.reset();
    if (error) return Drop();
    if (close_after_) return Close();
    ReadHeader();
  }

  // Ends the connection politely: TLS close_notify, or a half close and a short drain.
  void Close() {
    phase_ = Phase::kClosing;
    Lowest().expires_after(kCloseTimeout);
    if constexpr (kTls) {
      stream_.async_shutdown(
          [self = this->shared_from_this()](beast::error_code) { self->Drop(); });
    } else {
      beast::error_code ignored;
      Lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      Drain();
    }
  }

  void Drain() {
    if (!chunk_) chunk_ = std::make_unique<char[]>(kChunkBytes);
    Lowest().async_read_some(
        net::buffer(chunk_.get(), kChunkBytes),
        [self = this->shared_from_this()](beast::error_code error, std::size_t got) {
          self->drained_ += got;
          if (error || self->drained_ > kMaxDrainBytes) return self->Drop();
          self->Drain();
        });
  }

  void Drop() {
    phase_ = Phase::kClosing;
    beast::error_code ignored;
    Lowest().socket().close(ignored);
  }

  Shared& shared_;
  Stream stream_;
  std::string client_;
  Phase phase_ = Phase::kReading;
  beast::flat_buffer buffer_{kHeaderLimit + kChunkBytes};
  std::optional<http::request_parser<http::buffer_body>> parser_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  bool close_after_ = false;
  std::string soap_action_;
  std::unique_ptr<char[]> chunk_;
  EnvelopeStream body_;
  EnvelopeScanner scanner_;
  std::uint64_t received_ = 0;
  Clock::time_point body_start_;
  Clock::time_point call_start_;
  bool paused_ = false;
  Clock::time_point paused_since_;
  Clock::duration paused_time_{};
  std::optional<CallRecord> call_;  // set from the SOAP reply until it is counted
  std::uint64_t reply_bytes_ = 0;
  std::optional<DocumentReply> document_;
  std::optional<http::response<http::buffer_body>> document_response_;
  std::optional<http::response_serializer<http::buffer_body>> document_serializer_;
  Clock::time_point write_start_;
  std::uint64_t sent_ = 0;
  std::size_t drained_ = 0;
};

class BeastServer final : public RunningServer {
 public:
  explicit BeastServer(const ServerOptions& options)
      : shared_(options), acceptor_(shared_.loop), retry_(shared_.loop) {
    // Uploads cut short by a crash leave their temporaries behind; none is in progress yet.
    if (const std::size_t stale = shared_.store->RemoveStaleUploads()) {
      shared_.options.log("removed " + std::to_string(stale) + " unfinished upload file(s)");
    }
    const bool tls = !options.cert_file.empty() || !options.key_file.empty();
    if (tls) {
      if (options.cert_file.empty() || options.key_file.empty()) {
        throw std::runtime_error("HTTPS needs both a certificate and a key");
      }
      auto& context = shared_.tls.emplace(ssl::context::tls_server);
      context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                          ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                          ssl::context::no_tlsv1_1);
      beast::error_code error;
      context.use_certificate_chain_file(options.cert_file.string(), error);
      if (!error) context.use_private_key_file(options.key_file.string(), ssl::context::pem, error);
      if (error) {
        throw std::runtime_error("cannot load the certificate " + options.cert_file.string() +
                                 " or the key " + options.key_file.string());
      }
    }
    const std::string& address = options.bind_address;
    beast::error_code error;
    const tcp::endpoint endpoint(net::ip::make_address(address, error),
                                 static_cast<unsigned short>(options.port));
    if (!error) acceptor_.open(endpoint.protocol(), error);
    if (!error) acceptor_.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(net::socket_base::max_listen_connections, error);
    if (error) {
      throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(options.port));
    }
    port_ = acceptor_.local_endpoint().port();
    base_url_ = std::string(tls ? "https" : "http") + "://" +
                (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
                std::to_string(port_);
    Accept();
    thread_ = std::thread([this] { shared_.loop.run(); });
  }

  ~BeastServer() override { Stop(); }

  int port() const override { return port_; }
  std::string base_url() const override { return base_url_; }

  void Stop() override {
    if (!thread_.joinable()) return;
    net::post(shared_.loop, [this] {
      shared_.stopping = true;
      beast::error_code ignored;
      acceptor_.close(ignored);
      retry_.cancel();
      shared_.resume_timer.cancel();
      std::vector<std::shared_ptr<SessionBase>> open;
      {
        const std::lock_guard lock(shared_.sessions_mutex);
        for (const auto& [raw, session] : shared_.sessions) {
          if (auto alive = session.lock()) open.push_back(std::move(alive));
        }
      }
      for (const auto& session : open) session->Abandon();
      shared_.paused.clear();  // dropped just now like every session still reading
    });
    {
      std::unique_lock lock(shared_.sessions_mutex);
      shared_.sessions_changed.wait_for(lock, kStopTimeout,
                                        [&] { return shared_.sessions.empty(); });
    }
    shared_.workers.join();
    shared_.large_workers.join();
    work_.reset();
    shared_.loop.stop();
    thread_.join();
  }

 private:
  void Accept() {
    acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (!acceptor_.is_open()) return;
      if (error) {
        // Out of descriptors, most likely: try again shortly instead of spinning.
        retry_.expires_after(std::chrono::milliseconds(50));
        retry_.async_wait([this](beast::error_code waited) {
          if (!waited) Accept();
        });
        return;
      }
      std::size_t open = 0;
      {
        const std::lock_guard lock(shared_.sessions_mutex);
        open = shared_.sessions.size();
      }
      if (open < shared_.options.max_connections) {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::string client = socket.remote_endpoint(ignored).address().to_string();
        if (shared_.tls) {
          std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
              shared_, std::move(socket), std::move(client))
              ->Start();
        } else {
          std::make_shared<Session<beast::tcp_stream>>(shared_, std::move(socket),
                                                       std::move(client))
              ->Start();
        }
      }
      Accept();
    });
  }

  Shared shared_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work_{
      shared_.loop.get_executor()};
  int port_ = -1;
  std::string base_url_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<RunningServer> StartServer(const ServerOptions& options) {
  return std::make_unique<BeastServer>(options);
}

}  // namespace tavrel
