// Requests to the server's HTTP API against a stand-in server that misbehaves on purpose: each
// ends within its limits as a whole and reads a bounded body, however the server sends.
#include "manager/server_api_client.h"
#include "support/standin_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvel::manager {
namespace {

using namespace std::chrono_literals;
using test::TStandInReply;
using test::TStandInServer;
using TClock = std::chrono::steady_clock;

constexpr auto Trickling = &TStandInReply::Trickling;
constexpr auto Huge = &TStandInReply::Huge;

TEST(ServerApiClient, EveryRequestEndsWithinItsLimitsAndReadsABoundedBody) {
  struct TCase {
    const char* Name;
    TStandInReply Reply;
    TApiTimeouts Timeouts;
    bool Post;
    bool Answered;
    std::size_t BodyBytes;
    bool BodyCut;
    const char* ErrorStart;
  };
  const TStandInReply Plain = TStandInServer::DefaultReply("/status");
  const TCase Cases[] = {
      {"plain", Plain, KMonitorTimeouts, false, true, Plain.Body.size(), false, ""},
      // One byte every 0.4 s: no single read waits long, the request as a whole would never end.
      {"trickle /status", Trickling(std::string(200, ' ') + "{}"), KMonitorTimeouts, false, false, 0, false,
       "Yanit alinamadi: istek 2000 ms icinde tamamlanmadi"},
      {"trickle /test", Trickling(std::string(200, 'x')), KTestTimeouts, false, false, 0, false,
       "Yanit alinamadi: istek 4000 ms icinde tamamlanmadi"},
      {"trickle /broadcast", Trickling(std::string(400, ' ') + "{}"), TApiTimeouts{1000ms, 3000ms}, true, false, 0,
       false, "Yanit alinamadi: istek 4000 ms icinde tamamlanmadi"},
      {"silent", TStandInReply::Silent(), KMonitorTimeouts, false, false, 0, false, "Yanit alinamadi"},
      {"200 MB body", Huge(200u << 20), KTestTimeouts, false, true, KMaxReplyBody, true, ""},
      {"body of exactly the cap", Huge(KMaxReplyBody), KTestTimeouts, false, true, KMaxReplyBody, false, ""},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TStandInServer Server;
    const std::string Path = Case.Post ? "/broadcast" : "/status";
    Server.SetReply(Path, Case.Reply);
    const TServerApiClient Client("127.0.0.1", Server.Port(), Case.Timeouts);
    const auto Start = TClock::now();
    const TApiReply Reply = Case.Post ? Client.PostJson(Path, "{}") : Client.Get(Path);
    const auto Took = TClock::now() - Start;
    EXPECT_LT(Took, Case.Timeouts.Connect + Case.Timeouts.Response + 1s);
    EXPECT_EQ(Reply.Answered, Case.Answered) << Reply.Error;
    EXPECT_EQ(Reply.Body.size(), Case.BodyBytes);
    EXPECT_EQ(Reply.BodyCut, Case.BodyCut);
    EXPECT_EQ(Reply.Error.rfind(Case.ErrorStart, 0), 0u) << Reply.Error;
    EXPECT_EQ(Reply.Status, Case.Answered ? 200 : 0);
  }
}

// A window that closes does not wait for its requests: a raised stop ends them at once, also one
// with the minute-long limits of a broadcast.
TEST(ServerApiClient, ARaisedStopEndsTheRequestAtOnce) {
  for (const bool Trickle : {false, true}) {
    SCOPED_TRACE(Trickle ? "trickle" : "silent");
    TStandInServer Server;
    Server.SetReply("/broadcast", Trickle ? Trickling(std::string(1000, ' ')) : TStandInReply::Silent());
    const auto Stop = std::make_shared<TRequestStop>();
    const TServerApiClient Client("127.0.0.1", Server.Port(), KBroadcastTimeouts, Stop);
    std::thread Closer([&] {
      std::this_thread::sleep_for(500ms);
      Stop->Raise();
    });
    const auto Start = TClock::now();
    const TApiReply Reply = Client.PostJson("/broadcast", "{}");
    const auto Took = TClock::now() - Start;
    Closer.join();
    EXPECT_LT(Took, 2s);
    EXPECT_FALSE(Reply.Answered);
    EXPECT_EQ(Reply.Error, "Istek durduruldu (127.0.0.1:" + std::to_string(Server.Port()) + ")");
    EXPECT_EQ(Server.CountOf("/broadcast"), 1u);
  }
}

}  // namespace
}  // namespace korvel::manager
