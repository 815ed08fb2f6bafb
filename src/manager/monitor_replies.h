#pragma once
// What the monitor window makes of the server's /status and /clients replies, and the body of a
// broadcast. Qt-free, so each branch can be tested on its own.

#include "manager/server_api_client.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::manager {

enum class TStatusChange : std::uint8_t {
  scNone,     // the display stays as it is (no 200, no JSON, no "tcpsocket")
  scRunning,  // "TCP Server: AKTIF"
  scStopped,  // "TCP Server: KAPALI"
  scError,    // "Baglanti Hatasi": no reply, or JSON that is not what the contract says
};

// A reply cut at KMaxReplyBody is an error: the object it held cannot be read.
TStatusChange ReadStatusReply(const TApiReply& AReply);

// The client fields in grid column order.
inline constexpr std::size_t KClientColumns = 7;
inline constexpr std::array<const char*, KClientColumns> KClientFields{
    "id", "ip", "deviceName", "clientType", "platform", "connectedAt", "lastPing"};
using TClientRow = std::array<std::string, KClientColumns>;
// The most clients the grid lists; the count still says how many there are.
inline constexpr std::size_t KMaxClientRows = 1000;

enum class TClientsChange : std::uint8_t {
  ccNone,       // nothing changes (no 200, or no JSON)
  ccCountOnly,  // "Bagli Client: 0"; the grid keeps its rows
  ccList,       // "Bagli Client: <Count>"; the grid is emptied and Rows fill it from the top
  ccError,      // only the count label shows the error; the grid keeps its rows
};

struct TClientsReading {
  TClientsChange Change = TClientsChange::ccNone;
  std::size_t Count = 0;
  // With ccList: one per client, at most KMaxClientRows; after a bad client or field, those read
  // before it (a row cut short at a bad field keeps the cells before it).
  std::vector<TClientRow> Rows;
  // With ccList: more clients than the grid lists.
  bool RowsCut = false;
  // Not empty: the count label finally shows "Hata: " + Error (with ccList, after the rows that
  // could be read were filled).
  std::string Error;
};

// A reply cut at KMaxReplyBody is an error, as for ReadStatusReply.
TClientsReading ReadClientsReply(const TApiReply& AReply);

// {"type":"message","data":{"text":AMessage}} as UTF-8 JSON text.
std::string BroadcastBody(const std::string& AMessage);

}  // namespace korvel::manager
