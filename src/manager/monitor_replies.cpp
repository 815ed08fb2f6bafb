#include "manager/monitor_replies.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace korvel::manager {

namespace {

using nlohmann::json;

// The body as JSON, or nothing when it is no JSON at all.
std::optional<json> ParseBody(const std::string& ABody) {
  json Value = json::parse(ABody, nullptr, false);
  if (Value.is_discarded()) return std::nullopt;
  return Value;
}

// A field as the grid shows it: "-" when absent or null, numbers and Booleans as their JSON text.
// Objects and arrays cannot be shown as text: nullopt.
std::optional<std::string> FieldText(const json& AClient, const char* AField) {
  const auto Found = AClient.find(AField);
  if (Found == AClient.end() || Found->is_null()) return "-";
  if (Found->is_string()) return Found->get<std::string>();
  if (Found->is_number() || Found->is_boolean()) return Found->dump();
  return std::nullopt;
}

std::string CutBodyError() { return fmt::format("yanit {} bayt sinirini asiyor", KMaxReplyBody); }

}  // namespace

TStatusChange ReadStatusReply(const TApiReply& AReply) {
  if (!AReply.Answered) return TStatusChange::scError;
  if (AReply.Status != 200) return TStatusChange::scNone;
  if (AReply.BodyCut) return TStatusChange::scError;
  const std::optional<json> Body = ParseBody(AReply.Body);
  if (!Body) return TStatusChange::scNone;
  if (!Body->is_object()) return TStatusChange::scError;
  const auto Socket = Body->find("tcpsocket");
  if (Socket == Body->end()) return TStatusChange::scNone;
  if (!Socket->is_object()) return TStatusChange::scError;
  const auto Running = Socket->find("running");
  if (Running == Socket->end() || Running->is_null()) return TStatusChange::scStopped;
  if (!Running->is_boolean()) return TStatusChange::scError;
  return Running->get<bool>() ? TStatusChange::scRunning : TStatusChange::scStopped;
}

TClientsReading ReadClientsReply(const TApiReply& AReply) {
  TClientsReading Reading;
  if (!AReply.Answered) {
    Reading.Change = TClientsChange::ccError;
    Reading.Error = AReply.Error;
    return Reading;
  }
  if (AReply.Status != 200) return Reading;
  if (AReply.BodyCut) {
    Reading.Change = TClientsChange::ccError;
    Reading.Error = CutBodyError();
    return Reading;
  }
  const std::optional<json> Body = ParseBody(AReply.Body);
  if (!Body) return Reading;
  if (!Body->is_object()) {
    Reading.Change = TClientsChange::ccError;
    Reading.Error = "yanit bir JSON nesnesi degil";
    return Reading;
  }
  const auto Clients = Body->find("clients");
  if (Clients == Body->end() || !Clients->is_array()) {
    Reading.Change = TClientsChange::ccCountOnly;
    return Reading;
  }
  Reading.Change = TClientsChange::ccList;
  Reading.Count = Clients->size();
  Reading.RowsCut = Reading.Count > KMaxClientRows;
  for (std::size_t I = 0; I < std::min(Reading.Count, KMaxClientRows); ++I) {
    const json& Client = (*Clients)[I];
    if (!Client.is_object()) {
      Reading.Error = fmt::format("clients[{}] bir JSON nesnesi degil", I);
      return Reading;
    }
    TClientRow Row;
    for (std::size_t Column = 0; Column < KClientColumns; ++Column) {
      std::optional<std::string> Text = FieldText(Client, KClientFields[Column]);
      if (!Text) {
        Reading.Error = fmt::format("clients[{}].{} metin olarak okunamadi", I, KClientFields[Column]);
        Reading.Rows.push_back(std::move(Row));
        return Reading;
      }
      Row[Column] = std::move(*Text);
    }
    Reading.Rows.push_back(std::move(Row));
  }
  return Reading;
}

std::string BroadcastBody(const std::string& AMessage) {
  const nlohmann::ordered_json Body{{"type", "message"}, {"data", {{"text", AMessage}}}};
  return Body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvel::manager
