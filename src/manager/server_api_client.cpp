#include "manager/server_api_client.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvel::manager {

namespace {

using TSteadyClock = std::chrono::steady_clock;

constexpr int KLowestPort = 1;
constexpr int KHighestPort = 65535;
// How often the watch looks at the window's stop, and asks the client again to stop a request
// that has not ended yet.
constexpr std::chrono::milliseconds KWatchStep{20};

std::string ErrorText(httplib::Error AError, const std::string& AWhere) {
  switch (AError) {
    case httplib::Error::Connection: return fmt::format("Baglanti kurulamadi ({})", AWhere);
    case httplib::Error::ConnectionTimeout: return fmt::format("Baglanti zaman asimina ugradi ({})", AWhere);
    case httplib::Error::Read: return fmt::format("Yanit alinamadi ({})", AWhere);
    case httplib::Error::Write: return fmt::format("Istek gonderilemedi ({})", AWhere);
    default: return fmt::format("HTTP hatasi: {} ({})", httplib::to_string(AError), AWhere);
  }
}

// The client's own limits apply to each read, so a server that sends a byte now and then would
// keep a request going for ever. The watch ends the request from beside it at the deadline, or
// when the window's stop is raised, by shutting the client's socket.
class TRequestWatch {
 public:
  enum class TEnd : std::uint8_t { weNone, weDeadline, weStop };

  TRequestWatch(httplib::Client& AClient, TSteadyClock::time_point ADeadline, const TRequestStop* AStop)
      : FClient(AClient), FDeadline(ADeadline), FStop(AStop), FThread([this] { Watch(); }) {}
  ~TRequestWatch() { Finish(); }
  TRequestWatch(const TRequestWatch&) = delete;
  TRequestWatch& operator=(const TRequestWatch&) = delete;

  // Once the request has returned: ends the watch and tells whether it was the watch that ended it.
  TEnd Finish() {
    {
      std::lock_guard Guard(FLock);
      FDone = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
    return FEnd;
  }

 private:
  void Watch() {
    std::unique_lock Guard(FLock);
    while (!FDone) {
      if (FEnd == TEnd::weNone) {
        if (FStop && FStop->Raised()) FEnd = TEnd::weStop;
        else if (TSteadyClock::now() >= FDeadline) FEnd = TEnd::weDeadline;
      }
      if (FEnd != TEnd::weNone) {
        // Again and again until the request has returned: one that had not reached its socket yet
        // is caught by the next call.
        Guard.unlock();
        FClient.stop();
        Guard.lock();
        FWake.wait_for(Guard, KWatchStep, [this] { return FDone; });
      } else {
        FWake.wait_until(Guard, std::min(FDeadline, TSteadyClock::now() + KWatchStep), [this] { return FDone; });
      }
    }
  }

  httplib::Client& FClient;
  TSteadyClock::time_point FDeadline;
  const TRequestStop* FStop;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FDone = false;
  TEnd FEnd = TEnd::weNone;
  std::thread FThread;  // last: starts once the rest is set
};

}  // namespace

TServerApiClient::TServerApiClient(std::string AHost, int APort, TApiTimeouts ATimeouts,
                                   std::shared_ptr<const TRequestStop> AStop)
    : FHost(std::move(AHost)), FPort(APort), FTimeouts(ATimeouts), FStop(std::move(AStop)) {}

TApiReply TServerApiClient::Get(const std::string& APath) const { return Send("GET", APath, {}); }

TApiReply TServerApiClient::PostJson(const std::string& APath, const std::string& AJsonBody) const {
  return Send("POST", APath, AJsonBody);
}

TApiReply TServerApiClient::Send(const std::string& AMethod, const std::string& APath,
                                 const std::string& AJsonBody) const {
  TApiReply Reply;
  const std::string Where = fmt::format("{}:{}", FHost, FPort);
  if (FPort < KLowestPort || FPort > KHighestPort) {
    Reply.Error = fmt::format("Gecersiz port: {}", FPort);
    return Reply;
  }
  try {
    httplib::Client Client(FHost, FPort);
    Client.set_connection_timeout(FTimeouts.Connect);
    Client.set_read_timeout(FTimeouts.Response);
    Client.set_write_timeout(FTimeouts.Response);

    httplib::Request Request;
    Request.method = AMethod;
    Request.path = APath;
    if (AMethod == "POST") {
      Request.body = AJsonBody;
      Request.set_header("Content-Type", "application/json");
    }
    // The body up to the cap; past it the reading stops, and what was read stands.
    Request.content_receiver = [&Reply](const char* AData, std::size_t ALength, std::uint64_t, std::uint64_t) {
      const std::size_t Room = KMaxReplyBody - Reply.Body.size();
      Reply.Body.append(AData, std::min(Room, ALength));
      Reply.BodyCut = ALength > Room;
      return !Reply.BodyCut;
    };
    httplib::Response Response;
    httplib::Error Error = httplib::Error::Success;
    bool Sent = false;
    TRequestWatch::TEnd End = TRequestWatch::TEnd::weNone;
    {
      const std::chrono::milliseconds Limit = FTimeouts.Connect + FTimeouts.Response;
      TRequestWatch Watch(Client, TSteadyClock::now() + Limit, FStop.get());
      Sent = Client.send(Request, Response, Error);
      End = Watch.Finish();
      if (End == TRequestWatch::TEnd::weDeadline && !Reply.BodyCut) {
        Reply = TApiReply{};
        Reply.Error = fmt::format("Yanit alinamadi: istek {} ms icinde tamamlanmadi ({})", Limit.count(), Where);
        return Reply;
      }
    }
    if (End == TRequestWatch::TEnd::weStop) {
      Reply = TApiReply{};
      Reply.Error = fmt::format("Istek durduruldu ({})", Where);
      return Reply;
    }
    if (!Sent && !Reply.BodyCut) {
      Reply = TApiReply{};
      Reply.Error = ErrorText(Error, Where);
      return Reply;
    }
    Reply.Answered = true;
    Reply.Status = Response.status;
    Reply.StatusText = Response.reason;
  } catch (const std::exception& E) {
    Reply = TApiReply{};
    Reply.Error = fmt::format("HTTP hatasi: {} ({})", E.what(), Where);
  }
  return Reply;
}

}  // namespace korvel::manager
