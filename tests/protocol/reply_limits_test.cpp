// What a hostile or broken server can send: replies nested deep, nested answers, replies without
// end, replies trickling in. Each is read in bounded stack, memory and time, or refused with the
// connection message and a line that says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "dialog/context.h"
#include "protocol/connector.h"
#include "protocol/http_post.h"
#include "protocol/listing.h"
#include "protocol/request_builders.h"
#include "protocol_test_env.h"
#include "test_servers.h"

namespace norvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kConnectionText =
    "ERROR: Connection to specified Tavrel Server failed. The Server could be down.\r\n"
    "Try connecting to another server or try Later...";

// The scripted answers put their return elements between these two tags and pass the result to
// ResponseEnvelope.
const std::string kResponseOpen = "<m:sendRequestResponse xmlns:m=\"urn:xmladmin-request\">";
const std::string kResponseClose = "</m:sendRequestResponse>";

// Wraps inner in depth opening tags of element and as many closing tags, so Nested("x", 2, "d")
// gives "<x><x>d</x></x>". It is built by appending, so a depth of 200000 costs no stack here.
std::string Nested(const std::string& element, int depth, const std::string& inner) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<" + element + ">";
  xml += inner;
  for (int i = 0; i < depth; ++i) xml += "</" + element + ">";
  return xml;
}

// Waits until the client has gone (or five seconds have passed).
void WaitForClose(int s) {
  pollfd p{s, POLLIN, 0};
  char buf[4096];
  // Each poll waits up to 100 ms, and only the polls that find nothing count toward the 50, so an
  // idle client is waited for about five seconds while one still sending keeps the loop going. A
  // failing poll ends the wait.
  for (int i = 0; i < 50 && poll(&p, 1, 100) >= 0;) {
    if (p.revents == 0) {
      ++i;
      continue;
    }
    // The client closing (0) or a failed receive ends the wait at once; anything received is
    // dropped.
    if (recv(s, buf, sizeof buf, 0) <= 0) return;
  }
}

// The protocol fixture, plus a scripted server, a connector that shows each outcome on the
// fixture's ui, and the settings file that SetMaxReplyBytes may write.
class ReplyLimitsTest : public ProtocolTest {
 protected:
  // Unsets the variable before removing the file, so no later test is pointed at a settings file
  // that is gone. The base teardown runs last.
  void TearDown() override {
    ::unsetenv("NORVANE_SETTINGS");
    if (!settings_.empty()) std::filesystem::remove(settings_);
    ProtocolTest::TearDown();
  }
  // Writes MaxReplyBytes=value to one file per process under the temp directory and points
  // NORVANE_SETTINGS at it. Each call overwrites the same file, which the loop over unusable
  // values relies on.
  void SetMaxReplyBytes(const std::string& value) {
    settings_ = std::filesystem::temp_directory_path() /
                ("norvane-limits-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(settings_) << "[Software\\Belvano\\Norvane]\nMaxReplyBytes=" << value << "\n";
    ::setenv("NORVANE_SETTINGS", settings_.c_str(), 1);
  }

  ScriptedServer server_;
  // ui_ is a member of the base fixture, which is built before this member, so the connector
  // refers to a live object.
  ShownConnector connector_{ui_};
  std::filesystem::path settings_;
};

// A return and a faultstring each sit under 200000 nested elements. Both must still give their
// inner text: the answer as "deep", and the fault as "" with "down here" shown once as the
// server's message.
TEST_F(ReplyLimitsTest, DeeplyNestedRepliesAreReadWithoutRecursion) {
  constexpr int kDepth = 200000;
  server_.Reply({200, ResponseEnvelope(kResponseOpen + "<return>" + Nested("x", kDepth, "deep") +
                                       "</return>" + kResponseClose)});
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), "deep");

  server_.Reply({500, ResponseEnvelope("<SOAP-ENV:Fault><faultcode>x</faultcode><faultstring>" +
                                       Nested("y", kDepth, "down here") +
                                       "</faultstring></SOAP-ENV:Fault>")});
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), "");
  EXPECT_THAT(ui_.messages, ElementsAre(ShownMessage{"down here", kExclamation | kFromServer}));
}

// Nested returns give their text in document order with each character once: a, b, c, d around the
// inner returns, then e from the sibling return.
TEST_F(ReplyLimitsTest, NestedReturnsCountTheirTextOnce) {
  server_.Reply({200, ResponseEnvelope(kResponseOpen +
                                       "<return>a<return>b<return>c</return>d</return></return>"
                                       "<return>e</return>" +
                                       kResponseClose)});
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), "abcde");

  // Counted once per enclosing return, this answer would be 12.5 million bytes long.
  std::string nested;
  // Builds 5000 opening returns, each followed by one x, then 5000 closing tags. Counting each
  // return's whole text would give 5000+4999+...+1 = 12,502,500 bytes, while counting each
  // character once gives 5000.
  for (int i = 0; i < 5000; ++i) nested += "<return>x";
  for (int i = 0; i < 5000; ++i) nested += "</return>";
  server_.Reply({200, ResponseEnvelope(kResponseOpen + nested + kResponseClose)});
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), std::string(5000, 'x'));
  EXPECT_THAT(ui_.messages, IsEmpty());
}

// Unset, the limit is the default, which must be at least 4 × 512 MiB. Each listed unusable value
// keeps that default. Both a dword hex value and a plain decimal above 32 bits are read.
TEST_F(ReplyLimitsTest, MaxReplyBytesSettingAndItsDefault) {
  EXPECT_EQ(MaxReplyBytes(), kDefaultMaxReplyBytes);
  EXPECT_GE(kDefaultMaxReplyBytes, 4 * (std::uint64_t{512} << 20));
  for (const char* unusable : {"none", "0", "-5", "12kB", "dword:ffffffff"}) {
    SetMaxReplyBytes(unusable);
    EXPECT_EQ(MaxReplyBytes(), kDefaultMaxReplyBytes) << unusable;
  }
  SetMaxReplyBytes("dword:00001000");
  EXPECT_EQ(MaxReplyBytes(), 4096u);
  SetMaxReplyBytes("5000000000");
  EXPECT_EQ(MaxReplyBytes(), 5000000000u);
}

TEST_F(ReplyLimitsTest, ReplyOverTheLimitIsRefusedWithTheReason) {
  // With the limit at 4096, a 3000-byte answer passes, and a 5000-byte one is refused from its
  // Content-Length alone.
  SetMaxReplyBytes("dword:00001000");
  const std::string reason =
      "The reply is larger than 4096 bytes, the most this request may receive.";
  server_.Reply(AnswerReply(std::string(3000, 'a')));
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), std::string(3000, 'a'));

  // Announced in Content-Length.
  server_.Reply(AnswerReply(std::string(5000, 'a')));
  EXPECT_EQ(connector_.SendRequest(server_.url(), "<a/>"), "");

  // Without a length, and without end: cut off at the limit.
  RawServer endless([](int s) {
    SendAll(s, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n");
    const std::string chunk(65536, '<');
    // With no Content-Length, the server streams up to 16384 chunks of 64 KiB. Once the client
    // closes at the limit, send fails and the thread returns.
    for (int i = 0; i < 16384; ++i) {  // 1 GiB at most, if the client never stopped
      if (send(s, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
    }
  });
  EXPECT_EQ(connector_.SendRequest(endless.url(), "<a/>"), "");
  // Only the two refusals are shown, each with the same reason line. The first names the scripted
  // server's domain, the second the endless server's port. The 3000-byte answer showed nothing.
  EXPECT_THAT(
      ui_.messages,
      ElementsAre(
          ShownMessage{kConnectionText + "\r\nServer " + server_.domain() + ": " + reason, 48},
          ShownMessage{kConnectionText + "\r\nServer 127.0.0.1:" + std::to_string(endless.port()) +
                           ": " + reason,
                       48}));
  EXPECT_TRUE(connector_.LastCallToldUser());
}

TEST_F(ReplyLimitsTest, ListingLongerThanAnyListingIsRefusedBeforeItArrives) {
  connection_.domain = server_.domain();
  server_.Reply(AnswerReply("<files><f name=\"kept\" type=\"100\"/></files>"));
  ASSERT_FALSE(SendGetFiles("/", "u", "p", 100).empty());

  // Announces one byte more than a listing of 32767 entries may take, then sends nothing.
  RawServer huge([](int s) {
    SendAll(s, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                   std::to_string(kMaxListingReplyBytes + 1) + "\r\n\r\n");
    WaitForClose(s);
  });
  connection_.domain = "127.0.0.1:" + std::to_string(huge.port());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(SendGetFiles("/", "u", "p", 100), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, kConnectionText + "\r\nServer " + connection_.domain +
                                      ": The reply is larger than " +
                                      std::to_string(kMaxListingReplyBytes) +
                                      " bytes, the most this request may receive.");
  // The failed call leaves Transport().last_listing as the earlier successful listing wrote it.
  EXPECT_TRUE(IsInFileList(Transport().last_listing, "kept"));  // the previous listing stays
}

TEST_F(ReplyLimitsTest, TransferUnderTheRateFloorIsGivenUp) {
  RawServer trickle([](int s) {
    SendAll(s, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000\r\n\r\n");
    // Sends one byte every 100 ms, about 10 bytes a second, far under the 1024 floor. The 2-second
    // window runs out long before the 100000 announced bytes.
    for (int i = 0; i < 100; ++i) {  // ten seconds at most
      if (send(s, "<", 1, MSG_NOSIGNAL) <= 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Calls PostSoapMessage directly with its own limits: 1 MiB at most, and a floor of 1024 bytes a
  // second held for 2 seconds.
  ReplyLimits limits;
  limits.max_bytes = 1 << 20;
  limits.floor_bytes_per_second = 1024;
  limits.floor_seconds = 2;
  std::string_view request = "<a/>";
  // Gives its total length first. The reader then hands out the request in slices of at most room
  // bytes, shrinking the view each time, and returns 0 once the request is used up.
  const StreamedBody body{request.size(), [&request](char* out, std::size_t room) {
                            const std::size_t n = std::min(room, request.size());
                            request.copy(out, n);
                            request.remove_prefix(n);
                            return n;
                          }};
  const HttpOutcome outcome = PostSoapMessage(trickle.url(), body, limits);
  EXPECT_EQ(outcome.kind, HttpOutcome::Kind::kFailed);
  EXPECT_EQ(outcome.reason,
            "The transfer moved fewer than 1024 bytes a second for 2 seconds and was given up.");
}

}  // namespace
}  // namespace norvane::testing
