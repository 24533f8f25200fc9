// nginx with the deployment configuration of the server README in front of three instances on
// one database: calls go through it over HTTPS, and an instance killed is not noticed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "file_contents.h"
#include "harness/test_certificate.h"
#include "raw_connection.h"
#include "scratch_cluster.h"
#include "server/pg_repository.h"
#include "server_process.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ServerProcess;
using testing::SharedCluster;
using testing::SoapCaller;

constexpr char kNginx[] = "/usr/sbin/nginx";

// Replaces the first occurrence of from. A pattern missing from text fails the test, but an ASSERT
// only returns from this helper, so text stays unchanged and the test goes on.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// A port nobody listens on right now.
int FreePort() {
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
  // socket is closed before returning, so the port is only known to be free as of this call.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("cannot find a free port");
  return ntohs(address.sin_port);
}

// nginx in the foreground with everything of its own in folder; stopped when destroyed.
class Nginx {
 public:
  // The child runs nginx with folder as its prefix and error log, and exits with 127 if execl
  // fails. The parent keeps the pid, which is -1 when fork failed.
  Nginx(const fs::path& folder, const fs::path& config) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string prefix = folder.string() + "/", conf = config.string(),
                        log = (folder / "error.log").string();
      ::execl(kNginx, kNginx, "-p", prefix.c_str(), "-c", conf.c_str(), "-e", log.c_str(), nullptr);
      ::_exit(127);
    }
  }
  // A pid of 0 or less means no child was started, so there is nothing to signal or reap.
  ~Nginx() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);  // fast shutdown: the workers go with the master
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

 private:
  pid_t pid_ = -1;
};

TEST(ReverseProxyTest, RoundTripsThroughNginxAndAnInstanceGoingUnnoticed) {
  if (!fs::exists(kNginx)) GTEST_SKIP() << "nginx is not installed (apt-get install nginx-light)";
  // A fresh database on the shared cluster, with a tester account that all three instances see,
  // since they are all started on the same URI.
  const std::string uri = SharedCluster().NewDatabase();
  AddDatabaseUser(uri, "tester", "secret", HashStrength::kMinimal);
  std::vector<std::unique_ptr<ServerProcess>> instances;
  instances.reserve(3);
  for (int i = 0; i < 3; ++i) {
    instances.push_back(
        std::make_unique<ServerProcess>(std::vector<std::string>{"--database", uri}));
  }

  std::string pattern = (fs::temp_directory_path() / "tavrel-nginx-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  // Removes the temporary folder on every way out of the test, including a failed ASSERT, because
  // its destructor runs when the test body returns.
  struct Remove {
    fs::path folder;
    ~Remove() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } remove{folder};
  // nginx's workers drop root and must still reach their temporary folders in here.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // nginx serves with this pair. The caller below trusts cert.pem as its CA, so verification
  // succeeds only against this certificate.
  WriteSelfSignedCertificate(folder / "cert.pem", folder / "key.pem");

  // The README's file, with this test's ports and certificate.
  std::string site = ReadFile(fs::path(TAVREL_SOURCE_DIR) / "server/deploy/nginx-tavrel.conf");
  ASSERT_FALSE(site.empty());
  for (int i = 0; i < 3; ++i) {
    Replace(
        site, "server 127.0.0.1:808" + std::to_string(i + 1) + ";",
        "server 127.0.0.1:" + std::to_string(instances[static_cast<std::size_t>(i)]->port()) + ";");
  }
  const int port = FreePort();
  Replace(site, "listen 127.0.0.1:8443", "listen 127.0.0.1:" + std::to_string(port));
  Replace(site, "/etc/ssl/tavrel/cert.pem", (folder / "cert.pem").string());
  Replace(site, "/etc/ssl/tavrel/key.pem", (folder / "key.pem").string());
  std::ofstream(folder / "site.conf") << site;
  // A minimal top-level configuration around the site. It runs in the foreground, keeps its pid
  // file, log and every temporary folder inside folder, and includes the site in the http block.
  std::ofstream(folder / "nginx.conf")
      << "daemon off;\nworker_processes 1;\npid " << (folder / "nginx.pid").string()
      << ";\nerror_log " << (folder / "error.log").string()
      << " warn;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
      << "  client_body_temp_path body;\n  proxy_temp_path proxy;\n"
      << "  fastcgi_temp_path fastcgi;\n  uwsgi_temp_path uwsgi;\n  scgi_temp_path scgi;\n"
      << "  include " << (folder / "site.conf").string() << ";\n}\n";

  const Nginx nginx(folder, folder / "nginx.conf");
  bool listening = false;
  // Polls for up to 1000 × 10 ms = 10 s until a plain TCP connection to nginx's port succeeds.
  for (int i = 0; i < 1000 && !listening; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    listening = testing::RawConnection(port).connected();
  }
  ASSERT_TRUE(listening) << ReadFile(folder / "error.log");

  SoapCaller caller("https://127.0.0.1:" + std::to_string(port), "tester", "secret");
  caller.client().set_ca_cert_path((folder / "cert.pem").string());
  caller.client().enable_server_certificate_verification(true);
  caller.client().set_read_timeout(std::chrono::seconds(60));

  std::string document;
  // Lines are added until the document reaches 3u << 20 = 3145728 bytes, that is 3 MiB.
  for (int i = 0; document.size() < (3u << 20); ++i)
    document += "line " + std::to_string(i) + "\r\n";
  ASSERT_EQ(caller.CreateFolder("/", "Team").answer, "OK");
  ASSERT_EQ(caller.SaveFile("/Team", "big.xml", 200, document).answer, "OK");
  // Round robin: these calls land on every instance in turn.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(caller.GetFiles("/").answer,
              "<files><file name=\"Team\" type=\"1\" access=\"7\"/></files>");
    EXPECT_EQ(caller.GetContent("/Team", "big.xml").answer, document);
  }
  // Health and metrics are for the operator, on the instances' own ports: nginx keeps them in.
  for (const char* inside : {"/healthz", "/metrics"}) {
    SCOPED_TRACE(inside);
    const auto outside = caller.client().Get(inside);
    ASSERT_TRUE(outside);
    // nginx answers 404, and the body shows no sign of the instances' own health or metrics
    // answers.
    EXPECT_EQ(outside->status, 404);
    EXPECT_EQ(outside->body.find("ok"), std::string::npos);
    EXPECT_EQ(outside->body.find("tavrel_"), std::string::npos);
  }
  // Instance 1 dies without a chance to close its connections. The three calls after it must all
  // still succeed, each listing the saved document.
  instances[1]->Kill();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(caller.GetFiles("/Team").answer,
              "<files><file name=\"big.xml\" type=\"200\" access=\"7\"/></files>");
  }
  // On any failure, the nginx error log is attached to the report.
  if (HasFailure()) ADD_FAILURE() << "nginx's log:\n" << ReadFile(folder / "error.log");
}

}  // namespace
}  // namespace tavrel
