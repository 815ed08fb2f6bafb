#pragma once
// Requests to the managed server's HTTP API: one blocking request per call, on a client of its
// own that lives only for that request.

#include "manager/server_contract.h"

#include <string>

namespace korvel::manager {

struct TApiReply {
  bool Answered = false;  // false: no reply (no connection, time-out, bad address); see Error
  int Status = 0;
  std::string StatusText;  // the reply's reason phrase, e.g. "Internal Server Error"
  std::string Body;
  std::string Error;  // why there was no reply

  bool Ok() const { return Answered && Status == 200; }
};

class TServerApiClient {
 public:
  TServerApiClient(std::string AHost, int APort, TApiTimeouts ATimeouts);

  TApiReply Get(const std::string& APath) const;
  // Sends AJsonBody (UTF-8) with the content type application/json.
  TApiReply PostJson(const std::string& APath, const std::string& AJsonBody) const;

 private:
  std::string FHost;
  int FPort;
  TApiTimeouts FTimeouts;
};

}  // namespace korvel::manager
