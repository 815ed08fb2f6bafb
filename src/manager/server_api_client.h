#pragma once
// Requests to the managed server's HTTP API: one blocking request per call, on a client of its
// own that lives only for that request. A request ends within its connect and response limits
// taken together, however slowly the server sends, and reads at most KMaxReplyBody of a reply.

#include "manager/server_contract.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace korvel::manager {

// The most of a reply body that is read; the rest is left unread.
inline constexpr std::size_t KMaxReplyBody = 1024 * 1024;

struct TApiReply {
  bool Answered = false;  // false: no reply (no connection, time-out, bad address); see Error
  int Status = 0;
  std::string StatusText;  // the reply's reason phrase, e.g. "Internal Server Error"
  std::string Body;        // at most KMaxReplyBody bytes
  bool BodyCut = false;    // the body was longer than KMaxReplyBody
  std::string Error;       // why there was no reply

  bool Ok() const { return Answered && Status == 200; }
};

// Raised once, from any thread, by a window that closes: the requests that watch it end at once.
class TRequestStop {
 public:
  void Raise() { FRaised = true; }
  bool Raised() const { return FRaised; }

 private:
  std::atomic<bool> FRaised{false};
};

class TServerApiClient {
 public:
  TServerApiClient(std::string AHost, int APort, TApiTimeouts ATimeouts,
                   std::shared_ptr<const TRequestStop> AStop = nullptr);

  TApiReply Get(const std::string& APath) const;
  // Sends AJsonBody (UTF-8) with the content type application/json.
  TApiReply PostJson(const std::string& APath, const std::string& AJsonBody) const;

 private:
  TApiReply Send(const std::string& AMethod, const std::string& APath, const std::string& AJsonBody) const;

  std::string FHost;
  int FPort;
  TApiTimeouts FTimeouts;
  std::shared_ptr<const TRequestStop> FStop;
};

}  // namespace korvel::manager
