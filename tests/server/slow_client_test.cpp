// Slow and idle connections: they are cut off at their deadlines and never keep others waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "harness/scratch_server.h"
#include "raw_connection.h"
#include "soap_test_client.h"

namespace tavrel {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;
using testing::SoapCaller;

constexpr char kPartialHead[] =
    "POST /servlet/XMLSOAPRouter HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n";

TEST(SlowClientTest, ManyStalledConnectionsDoNotKeepOthersWaiting) {
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    ScratchServer server({.https = https});
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 64; ++i) {
      stalled.push_back(std::make_unique<RawConnection>(server.port()));
      ASSERT_TRUE(stalled.back()->connected());
      // Half a request head over HTTP; over HTTPS not even a handshake.
      if (!https) {
        ASSERT_TRUE(stalled.back()->Send(kPartialHead));
      }
    }
    SoapCaller caller(server);
    caller.client().set_read_timeout(5, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(caller.GetFiles("/").answer, "<files></files>");
  }
}

TEST(SlowClientTest, HeadsAndBodiesThatTrickleAreCutOff) {
  ScratchServer server({.header_timeout = 400ms, .min_transfer_rate = 1000});
  // A head that never ends, one byte at a time.
  RawConnection head(server.port());
  ASSERT_TRUE(head.connected());
  bool cut_off = false;
  for (int i = 0; i < 40 && !cut_off; ++i) {
    head.Send("X");
    cut_off = head.ClosedWithin(100ms);
  }
  EXPECT_TRUE(cut_off);

  // A whole head, then a body far below the minimum rate.
  RawConnection body(server.port());
  ASSERT_TRUE(
      body.Send(std::string(kPartialHead) + "SOAPAction: x\r\nContent-Length: 100000\r\n\r\n"));
  cut_off = false;
  for (int i = 0; i < 40 && !cut_off; ++i) {
    body.Send("<");
    cut_off = body.ClosedWithin(100ms);
  }
  EXPECT_TRUE(cut_off);

  // A connection that sends nothing goes as well.
  RawConnection idle(server.port());
  ASSERT_TRUE(idle.connected());
  EXPECT_TRUE(idle.ClosedWithin(3s));
}

}  // namespace
}  // namespace tavrel
