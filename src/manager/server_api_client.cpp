#include "manager/server_api_client.h"

#include <fmt/format.h>
#include <httplib.h>

namespace korvel::manager {

namespace {

constexpr int KLowestPort = 1;
constexpr int KHighestPort = 65535;

std::string ErrorText(httplib::Error AError, const std::string& AWhere) {
  switch (AError) {
    case httplib::Error::Connection: return fmt::format("Baglanti kurulamadi ({})", AWhere);
    case httplib::Error::ConnectionTimeout: return fmt::format("Baglanti zaman asimina ugradi ({})", AWhere);
    case httplib::Error::Read: return fmt::format("Yanit alinamadi ({})", AWhere);
    case httplib::Error::Write: return fmt::format("Istek gonderilemedi ({})", AWhere);
    default: return fmt::format("HTTP hatasi: {} ({})", httplib::to_string(AError), AWhere);
  }
}

}  // namespace

TServerApiClient::TServerApiClient(std::string AHost, int APort, TApiTimeouts ATimeouts)
    : FHost(std::move(AHost)), FPort(APort), FTimeouts(ATimeouts) {}

template <class TSend>
static TApiReply Request(const std::string& AHost, int APort, TApiTimeouts ATimeouts, TSend&& ASend) {
  TApiReply Reply;
  const std::string Where = fmt::format("{}:{}", AHost, APort);
  if (APort < KLowestPort || APort > KHighestPort) {
    Reply.Error = fmt::format("Gecersiz port: {}", APort);
    return Reply;
  }
  try {
    httplib::Client Client(AHost, APort);
    Client.set_connection_timeout(ATimeouts.Connect);
    Client.set_read_timeout(ATimeouts.Response);
    Client.set_write_timeout(ATimeouts.Response);
    const httplib::Result Result = ASend(Client);
    if (!Result) {
      Reply.Error = ErrorText(Result.error(), Where);
      return Reply;
    }
    Reply.Answered = true;
    Reply.Status = Result->status;
    Reply.StatusText = Result->reason;
    Reply.Body = Result->body;
  } catch (const std::exception& E) {
    Reply = TApiReply{};
    Reply.Error = fmt::format("HTTP hatasi: {} ({})", E.what(), Where);
  }
  return Reply;
}

TApiReply TServerApiClient::Get(const std::string& APath) const {
  return Request(FHost, FPort, FTimeouts, [&](httplib::Client& AClient) { return AClient.Get(APath); });
}

TApiReply TServerApiClient::PostJson(const std::string& APath, const std::string& AJsonBody) const {
  return Request(FHost, FPort, FTimeouts, [&](httplib::Client& AClient) {
    return AClient.Post(APath, AJsonBody, "application/json");
  });
}

}  // namespace korvel::manager
