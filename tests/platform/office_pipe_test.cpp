// The office pipe check: which sockets pass, which are refused, and what the refusal names.
#include "platform/office_pipe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/common/foreign_socket.h"

namespace norvane {
namespace {
using test_support::ForeignSocket;

// The process id keeps concurrent test runs from sharing a pipe path, e.g.
// "norvane-pipe-test-own-1234".
std::string UniqueName(const char* what) {
  return std::string("norvane-pipe-test-") + what + "-" + std::to_string(::getpid());
}

TEST(OfficePipe, NamesAndPathsOfConnections) {
  // PipeNameOf returns the name= value only when the connection kind is pipe; another kind, or a
  // pipe without name=, gives nullopt.
  EXPECT_EQ(PipeNameOf("pipe,name=norvane"), "norvane");
  EXPECT_EQ(PipeNameOf("pipe,other=1,name=norvane-42"), "norvane-42");
  EXPECT_EQ(PipeNameOf("socket,host=localhost,port=2002"), std::nullopt);
  EXPECT_EQ(PipeNameOf("pipe,other=1"), std::nullopt);
  // "pipeline" shows the kind must equal "pipe", not merely start with it.
  EXPECT_EQ(PipeNameOf("pipeline,name=x"), std::nullopt);
  EXPECT_EQ(OfficePipePath("norvane"), "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_norvane");
}

TEST(OfficePipe, AMissingOrOwnSocketPasses) {
  const std::string name = UniqueName("own");
  // No file at the path at all passes.
  EXPECT_EQ(ForeignOfficePipe(name), std::nullopt);
  const std::string path = OfficePipePath(name);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A socket of our own that is bound but not yet listening passes, as does the same socket once
  // it listens.
  EXPECT_EQ(ForeignOfficePipe(name), std::nullopt) << "not listening yet";
  ASSERT_EQ(::listen(fd, 4), 0);
  EXPECT_EQ(ForeignOfficePipe(name), std::nullopt);
  ::close(fd);
  ::unlink(path.c_str());
}

// A listener of our own whose queue is full (an office busy starting up) is no stranger: the
// probe must not take the queue's refusal for a listener of unknown account.
TEST(OfficePipe, OwnListenerWithAFullQueuePasses) {
  const std::string name = UniqueName("busy");
  const std::string path = OfficePipePath(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A backlog of 0 makes the queue fill after very few connections.
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> waiting;  // connections nobody accepts, until the queue refuses more
  for (int i = 0; i < 8; ++i) {
    // Non-blocking, so a full queue makes connect fail at once instead of stalling the test; the
    // loop stops at the first refusal or after 8 attempts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;
    }
    waiting.push_back(fd);
  }
  // The probe still reports no problem although our listener now refuses new connections.
  EXPECT_EQ(ForeignOfficePipe(name), std::nullopt);
  for (const int fd : waiting) ::close(fd);
  ::close(listener);
  ::unlink(path.c_str());
}

TEST(OfficePipe, AFileThatIsNoSocketIsRefused) {
  const std::string name = UniqueName("file");
  const std::string path = OfficePipePath(name);
  // A regular file where the socket should be.
  std::ofstream(path) << "x";
  const auto problem = ForeignOfficePipe(name);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find(path + " is not a socket"), std::string::npos) << *problem;
  ::unlink(path.c_str());
}

TEST(OfficePipe, ASocketOfAnotherAccountIsRefusedNamingPathAndOwner) {
  // ForeignSocket must create the socket as another account, which only root can do.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  struct Case {
    const char* what;
    bool owned_by_self;  // the file handed over, the listener still the other account's
    const char* says;
  };
  // Both socket file and listener belong to nobody, or the file is ours while the listener is
  // still nobody's; each case expects its own wording.
  for (const Case& c : {Case{"made", false, " belongs to nobody (uid 65534), not to you"},
                        Case{"served", true, " is served by a program of nobody (uid 65534)"}}) {
    const std::string name = UniqueName(c.what);
    const ForeignSocket socket(OfficePipePath(name), c.owned_by_self);
    ASSERT_TRUE(socket.made()) << c.what;
    const auto started = std::chrono::steady_clock::now();
    const auto problem = ForeignOfficePipe(name);
    // The probe must finish within 5 seconds, so it cannot hang on the other account's listener.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_TRUE(problem.has_value()) << c.what;
    // rfind at position 0 checks that the message starts with this text.
    EXPECT_EQ(problem->rfind("The office connection " + socket.path() + c.says, 0), 0u) << *problem;
  }
}

}  // namespace
}  // namespace norvane
