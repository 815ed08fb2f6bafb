// How the monitor reads the server's /status and /clients replies, and the broadcast body.
#include "manager/monitor_replies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace korvel::manager {
namespace {

TApiReply Reply(int AStatus, std::string ABody) {
  TApiReply R;
  R.Answered = true;
  R.Status = AStatus;
  R.Body = std::move(ABody);
  return R;
}

// A 200 reply whose body went past the cap: what was read of it is valid JSON so far.
TApiReply CutReply(std::string ABody) {
  TApiReply R = Reply(200, std::move(ABody));
  R.BodyCut = true;
  return R;
}

TApiReply NoReply() {
  TApiReply R;
  R.Error = "Baglanti kurulamadi (127.0.0.1:3001)";
  return R;
}

TEST(MonitorRepliesTest, StatusReplies) {
  using C = TStatusChange;
  const struct {
    const char* Name;
    TApiReply Reply;
    TStatusChange Change;
  } Cases[] = {
      {"running", Reply(200, R"({"tcpsocket":{"running":true,"port":3002}})"), C::scRunning},
      {"not running", Reply(200, R"({"tcpsocket":{"running":false}})"), C::scStopped},
      {"running absent", Reply(200, R"({"tcpsocket":{"port":3002}})"), C::scStopped},
      {"running null", Reply(200, R"({"tcpsocket":{"running":null}})"), C::scStopped},
      {"running not a boolean", Reply(200, R"({"tcpsocket":{"running":"evet"}})"), C::scError},
      {"tcpsocket absent", Reply(200, R"({"http":{"running":true}})"), C::scNone},
      {"tcpsocket not an object", Reply(200, R"({"tcpsocket":true})"), C::scError},
      {"tcpsocket null", Reply(200, R"({"tcpsocket":null})"), C::scError},
      {"body an array", Reply(200, R"([{"tcpsocket":{"running":true}}])"), C::scError},
      {"body a string", Reply(200, R"("tamam")"), C::scError},
      {"not JSON", Reply(200, "<html>tamam</html>"), C::scNone},
      {"empty body", Reply(200, ""), C::scNone},
      {"status 500", Reply(500, R"({"tcpsocket":{"running":true}})"), C::scNone},
      {"status 404", Reply(404, ""), C::scNone},
      {"no reply", NoReply(), C::scError},
      {"body past the cap", CutReply(R"({"tcpsocket":{"running":true},"x":")"), C::scError},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ReadStatusReply(Case.Reply), Case.Change) << Case.Name;
}

TEST(MonitorRepliesTest, ClientsReplies) {
  using C = TClientsChange;
  const TClientRow Full{"c1", "10.0.0.7", "Kasa 1", "pos", "android", "2025-03-05 14:07:00", "14:07:30"};
  const std::string FullJson =
      R"({"id":"c1","ip":"10.0.0.7","deviceName":"Kasa 1","clientType":"pos","platform":"android",)"
      R"("connectedAt":"2025-03-05 14:07:00","lastPing":"14:07:30"})";
  const struct {
    const char* Name;
    TApiReply Reply;
    TClientsChange Change;
    std::size_t Count;
    std::vector<TClientRow> Rows;
    std::string Error;
  } Cases[] = {
      {"two clients", Reply(200, R"({"clients":[)" + FullJson + "," + FullJson + "]}"), C::ccList, 2, {Full, Full}, ""},
      {"none", Reply(200, R"({"clients":[]})"), C::ccList, 0, {}, ""},
      {"absent and null fields", Reply(200, R"({"clients":[{"id":"c2","deviceName":null}]})"), C::ccList, 1,
       {{"c2", "-", "-", "-", "-", "-", "-"}}, ""},
      {"numbers and booleans", Reply(200, R"({"clients":[{"id":17,"ip":"::1","deviceName":"Ç€lik","clientType":true,)"
                                          R"("platform":false,"connectedAt":1741183620,"lastPing":2.5}]})"),
       C::ccList, 1, {{"17", "::1", "Ç€lik", "true", "false", "1741183620", "2.5"}}, ""},
      {"a client not an object", Reply(200, R"({"clients":[)" + FullJson + R"(,"c2",)" + FullJson + "]}"), C::ccList, 3,
       {Full}, "clients[1] bir JSON nesnesi degil"},
      {"a field that is no text", Reply(200, R"({"clients":[{"id":"c3","ip":["10.0.0.8"]}]})"), C::ccList, 1,
       {{"c3", "", "", "", "", "", ""}}, "clients[0].ip metin olarak okunamadi"},
      {"clients absent", Reply(200, R"({"count":2})"), C::ccCountOnly, 0, {}, ""},
      {"clients not an array", Reply(200, R"({"clients":{"c1":{}}})"), C::ccCountOnly, 0, {}, ""},
      {"body an array", Reply(200, R"([])"), C::ccError, 0, {}, "yanit bir JSON nesnesi degil"},
      {"not JSON", Reply(200, "{clients:"), C::ccNone, 0, {}, ""},
      {"status 500", Reply(500, R"({"clients":[]})"), C::ccNone, 0, {}, ""},
      {"no reply", NoReply(), C::ccError, 0, {}, "Baglanti kurulamadi (127.0.0.1:3001)"},
      {"body past the cap", CutReply(R"({"clients":[)" + FullJson + ","), C::ccError, 0, {},
       "yanit 1048576 bayt sinirini asiyor"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TClientsReading Reading = ReadClientsReply(Case.Reply);
    EXPECT_EQ(Reading.Change, Case.Change);
    EXPECT_EQ(Reading.Count, Case.Count);
    EXPECT_EQ(Reading.Rows, Case.Rows);
    EXPECT_EQ(Reading.Error, Case.Error);
    EXPECT_FALSE(Reading.RowsCut);
  }
}

TEST(MonitorRepliesTest, AListLongerThanTheGridKeepsItsFirstRowsAndTheWholeCount) {
  for (const std::size_t Clients : {KMaxClientRows, KMaxClientRows + 1, 5 * KMaxClientRows}) {
    SCOPED_TRACE(Clients);
    nlohmann::json List = nlohmann::json::array();
    for (std::size_t I = 0; I < Clients; ++I) List.push_back({{"id", "c" + std::to_string(I)}});
    const TClientsReading Reading = ReadClientsReply(Reply(200, nlohmann::json{{"clients", List}}.dump()));
    EXPECT_EQ(Reading.Change, TClientsChange::ccList);
    EXPECT_EQ(Reading.Count, Clients);
    ASSERT_EQ(Reading.Rows.size(), KMaxClientRows);
    EXPECT_EQ(Reading.Rows.back()[0], "c" + std::to_string(KMaxClientRows - 1));
    EXPECT_EQ(Reading.RowsCut, Clients > KMaxClientRows);
    EXPECT_EQ(Reading.Error, "");
  }
}

TEST(MonitorRepliesTest, BroadcastBodyCarriesAnyTextAsValidJson) {
  for (const std::string& Message : {std::string("Merhaba"), std::string("   "),
                                    std::string("tırnak \" ters \\ bölü / satır\nsekme\t\x01 çğıöşü ĞİŞ 🙂"),
                                    std::string("</script>{\"type\":\"x\"}")}) {
    const std::string Body = BroadcastBody(Message);
    EXPECT_EQ(Body.rfind(R"({"type":"message","data":{"text":")", 0), 0u) << Body;
    const nlohmann::json Parsed = nlohmann::json::parse(Body);
    EXPECT_EQ(Parsed, (nlohmann::json{{"type", "message"}, {"data", {{"text", Message}}}}));
  }
  // Bytes that are no UTF-8 still give valid JSON.
  EXPECT_TRUE(nlohmann::json::accept(BroadcastBody("kirik \xC3")));
}

}  // namespace
}  // namespace korvel::manager
