// Connections under network faults: servers that close idle links, stop answering or never answer
// at all, and a stop requested while a connection waits.

#include "db/db_connection.h"
#include "support/frozen_server.h"
#include "support/silent_listener.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using TClock = std::chrono::steady_clock;

TDbConnectOptions ShortTimeouts(std::shared_ptr<const TCancelSignal> ACancel = nullptr) {
  TDbConnectOptions Options;
  Options.Timeouts = {2s, 2s, 2s};
  Options.Cancel = std::move(ACancel);
  Options.Label = "Merkez";
  return Options;
}

// Runs AAction, which must throw TDbError; returns the error text and how long it took.
std::pair<std::string, TClock::duration> Failure(const std::function<void()>& AAction) {
  const auto Start = TClock::now();
  try {
    AAction();
  } catch (const TDbError& E) {
    return {E.what(), TClock::now() - Start};
  }
  ADD_FAILURE() << "no error";
  return {"", TClock::now() - Start};
}

TEST(DbFaults, AServerThatNeverAnswersFailsTheConnectWithinItsTimeOut) {
  test::TSilentListener Listener;
  TDbConfig Config = LocalServer().DbConfig();
  Config.Port = Listener.Port();
  TDbConnection Db(Config, ShortTimeouts());
  const auto [Message, Took] = Failure([&] { Db.Connect(); });
  EXPECT_EQ(Message.rfind("Merkez DB: ", 0), 0u) << Message;
  EXPECT_GE(Took, 1500ms);
  EXPECT_LT(Took, 6s);
  EXPECT_FALSE(Db.Connected());
}

// A connect nobody answers (the port's accept queue is full) ends at the connect time-out, on every
// system, with the library's "Can't connect", not as a handshake that failed a time-out later.
TEST(DbFaults, AConnectNobodyAnswersFailsAtTheConnectTimeOutAsCannotConnect) {
  test::TFullAcceptQueue Port;
  TDbConfig Config = LocalServer().DbConfig();
  Config.Port = Port.Port();
  TDbConnection Db(Config, ShortTimeouts());
  const auto [Message, Took] = Failure([&] { Db.Connect(); });
  EXPECT_NE(Message.find("Can't connect"), std::string::npos) << Message;
  EXPECT_GE(Took, 1500ms);
  EXPECT_LT(Took, 3500ms);  // one connect time-out, not a second wait for the greeting
  EXPECT_FALSE(Db.Connected());
}

// A server that stops answering once connected: every kind of wait ends at its time-out, and the
// connection then reports itself closed, so the next use connects afresh.
TEST(DbFaults, AServerThatStopsAnsweringFailsEachWaitWithinItsTimeOut) {
  const std::string Big = "SELECT seq, REPEAT('x', 400) FROM seq_1_to_1000000";
  struct TCase {
    const char* Name;
    std::function<void(TDbConnection&)> Before;  // on the live server
    std::function<void(TDbConnection&)> Frozen;  // must fail
  };
  std::optional<TDbResult> Stream;
  const TCase Cases[] = {
      {"a statement", [](TDbConnection&) {}, [](TDbConnection& ADb) { ADb.Execute("DO 1"); }},
      {"a query", [](TDbConnection&) {}, [](TDbConnection& ADb) { ADb.Open("SELECT 1", TResultMode::rmBuffered); }},
      {"a streamed result being read",
       [&](TDbConnection& ADb) {
         Stream.emplace(ADb.Open(Big));
         Stream->Next();
       },
       [&](TDbConnection&) {
         for (;;) Stream->Next();
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TDbConnection Db(LocalServer().DbConfig(), ShortTimeouts());
    Db.Connect();
    Case.Before(Db);
    {
      test::TFrozenServer Frozen(LocalServer());
      const auto [Message, Took] = Failure([&] { Case.Frozen(Db); });
      EXPECT_EQ(Message.rfind("Merkez DB: ", 0), 0u) << Message;
      EXPECT_LT(Took, 8s);
      EXPECT_FALSE(Db.Connected());
    }
    Stream.reset();
    Db.Connect();
    EXPECT_EQ(Db.Open("SELECT 5", TResultMode::rmBuffered).AsInteger(0), 5);
  }
}

TEST(DbFaults, PingFindsIdleConnectionsTheServerClosedAndServersThatStoppedAnswering) {
  TDbConnection Db(LocalServer().DbConfig(), ShortTimeouts());
  EXPECT_FALSE(Db.Ping());  // never opened
  Db.Connect();
  EXPECT_TRUE(Db.Ping());
  EXPECT_TRUE(Db.Connected());

  Db.Execute("SET SESSION wait_timeout = 1");
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(Db.Ping());
  EXPECT_FALSE(Db.Connected());

  Db.Connect();
  {
    test::TFrozenServer Frozen(LocalServer());
    const auto Start = TClock::now();
    EXPECT_FALSE(Db.Ping());
    EXPECT_LT(TClock::now() - Start, 6s);
    EXPECT_FALSE(Db.Connected());
  }
  Db.Connect();
  EXPECT_TRUE(Db.Ping());
}

// A stop must not wait for a time-out: once the cancel signal is raised, a reply that comes within
// its grace still ends the exchange normally, and a wait that outlasts the grace is cut, whether the
// connection is still logging in or waits for a reply.
TEST(DbFaults, ACancelFromAnotherThreadEndsEveryWaitAfterItsGrace) {
  test::TSilentListener Listener;
  TDbConfig Silent = LocalServer().DbConfig();
  Silent.Port = Listener.Port();
  const auto Login = [](TDbConnection& ADb) { ADb.Connect(); };
  const auto Statement = [](const char* ASql) {
    return [ASql](TDbConnection& ADb) {
      ADb.Connect();
      ADb.Execute(ASql);
    };
  };
  struct TCase {
    const char* Name;
    TDbConfig Config;
    bool Freeze;
    std::chrono::milliseconds Grace;
    std::function<void(TDbConnection&)> Wait;
    bool Cut;
  } Cases[] = {
      {"logging in, no grace", Silent, false, 0ms, Login, true},
      {"logging in, after the grace", Silent, false, 1000ms, Login, true},
      {"waiting for a reply, no grace", LocalServer().DbConfig(), true, 0ms, Statement("DO 1"), true},
      {"waiting for a reply, after the grace", LocalServer().DbConfig(), true, 1000ms, Statement("DO 1"), true},
      {"a reply within the grace", LocalServer().DbConfig(), false, 3000ms, Statement("DO SLEEP(1)"), false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    auto Cancel = std::make_shared<TCancelSignal>(Case.Grace);
    TDbConnectOptions Options;  // the real time-outs: far longer than the test may wait
    Options.Cancel = Cancel;
    Options.Label = "Local";
    TDbConnection Db(Case.Config, Options);
    if (Case.Freeze) Db.Connect();
    std::optional<test::TFrozenServer> Frozen;
    if (Case.Freeze) Frozen.emplace(LocalServer());
    std::thread Stopper([&] {
      std::this_thread::sleep_for(300ms);
      Cancel->Raise();
    });
    const auto Start = TClock::now();
    std::string Message;
    try {
      Case.Wait(Db);
    } catch (const TDbError& E) {
      Message = E.what();
    }
    const auto Took = TClock::now() - Start;
    Stopper.join();
    if (!Case.Cut) {
      EXPECT_EQ(Message, "");
      EXPECT_TRUE(Db.Connected());
      continue;
    }
    EXPECT_EQ(Message, "Local DB: İşlem durdurma isteğiyle kesildi");
    EXPECT_GE(Took, 300ms + Case.Grace - 100ms);
    EXPECT_LT(Took, 300ms + Case.Grace + 2s);
    EXPECT_FALSE(Db.Connected());
    // Once raised, nothing connects any more.
    EXPECT_EQ(Failure([&] { Db.Connect(); }).first, "Local DB: İşlem durdurma isteğiyle kesildi");
  }
}

// The server ends the link while a result streams: the connection reports itself closed.
TEST(DbFaults, ALinkKilledWhileAResultStreamsLeavesTheConnectionClosed) {
  TDbConnection Db(LocalServer().DbConfig());
  Db.Connect();
  const std::int64_t Id = Db.Open("SELECT CONNECTION_ID()", TResultMode::rmBuffered).AsInteger(0);
  TDbResult Stream = Db.Open("SELECT seq, REPEAT('x', 400) FROM seq_1_to_1000000");
  TDbConnection Killer(LocalServer().DbConfig());
  Killer.Connect();
  Killer.Execute("KILL CONNECTION " + std::to_string(Id));
  EXPECT_THROW(for (;;) Stream.Next(), TDbError);
  EXPECT_FALSE(Db.Connected());
  EXPECT_TRUE(Stream.Eof());
  Db.Connect();
  EXPECT_EQ(Db.Open("SELECT 5", TResultMode::rmBuffered).AsInteger(0), 5);
}

}  // namespace
}  // namespace korvel
