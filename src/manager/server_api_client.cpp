#include "manager/server_api_client.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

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
// keep a request going for ever, and a window that closes must not wait for a request at all. So
// the request runs on a thread of its own, which the caller waits for until it has returned, its
// deadline has passed or the window's stop is raised. One ended early is shut (Client::stop, again
// and again: one that had not reached its socket yet is caught by the next call). Linux wakes a
// wait on a socket that is shut; Windows does not, and there a request that has not returned a
// moment later is left to end alone at its own read limit, on its thread, which holds all it uses.
struct TRequestRun {
  TRequestRun(const std::string& AHost, int APort) : Client(AHost, APort) {}

  httplib::Client Client;
  httplib::Request Request;
  httplib::Response Response;
  TApiReply Reply;  // the body as far as it was read
  std::mutex Lock;
  std::condition_variable Returned;
  bool Done = false;  // the rest below only once this is set
  bool Sent = false;
  httplib::Error Error = httplib::Error::Success;
};

enum class TEnd : std::uint8_t { weReturned, weDeadline, weStop };

// How long a request that was shut is waited for before it is left to end alone.
constexpr std::chrono::milliseconds KShutGrace{300};

// The reason the wait ended, and whether the request had returned by then.
std::pair<TEnd, bool> RunRequest(const std::shared_ptr<TRequestRun>& ARun, TSteadyClock::time_point ADeadline,
                                 const TRequestStop* AStop) {
  std::thread([ARun] {
    httplib::Error Error = httplib::Error::Success;
    const bool Sent = ARun->Client.send(ARun->Request, ARun->Response, Error);
    {
      std::lock_guard Guard(ARun->Lock);
      ARun->Sent = Sent;
      ARun->Error = Error;
      ARun->Done = true;
    }
    ARun->Returned.notify_all();
  }).detach();

  const auto Done = [&ARun] { return ARun->Done; };
  std::unique_lock Guard(ARun->Lock);
  TEnd End = TEnd::weReturned;
  TSteadyClock::time_point GiveUp;
  for (;;) {
    if (ARun->Done) return {End, true};
    const TSteadyClock::time_point Now = TSteadyClock::now();
    if (End == TEnd::weReturned) {
      if (AStop && AStop->Raised()) End = TEnd::weStop;
      else if (Now >= ADeadline) End = TEnd::weDeadline;
      if (End != TEnd::weReturned) GiveUp = Now + KShutGrace;
    }
    if (End == TEnd::weReturned) {
      ARun->Returned.wait_until(Guard, std::min(ADeadline, Now + KWatchStep), Done);
    } else if (Now >= GiveUp) {
      return {End, false};
    } else {
      Guard.unlock();
      ARun->Client.stop();
      Guard.lock();
      ARun->Returned.wait_for(Guard, KWatchStep, Done);
    }
  }
}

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
    const auto Run = std::make_shared<TRequestRun>(FHost, FPort);
    httplib::Client& Client = Run->Client;
    Client.set_connection_timeout(FTimeouts.Connect);
    Client.set_read_timeout(FTimeouts.Response);
    Client.set_write_timeout(FTimeouts.Response);

    httplib::Request& Request = Run->Request;
    Request.method = AMethod;
    Request.path = APath;
    if (AMethod == "POST") {
      Request.body = AJsonBody;
      Request.set_header("Content-Type", "application/json");
    }
    // The body up to the cap; past it the reading stops, and what was read stands.
    Request.content_receiver = [Body = &Run->Reply](const char* AData, std::size_t ALength, std::uint64_t,
                                                    std::uint64_t) {
      const std::size_t Room = KMaxReplyBody - Body->Body.size();
      Body->Body.append(AData, std::min(Room, ALength));
      Body->BodyCut = ALength > Room;
      return !Body->BodyCut;
    };
    const std::chrono::milliseconds Limit = FTimeouts.Connect + FTimeouts.Response;
    const auto [End, Returned] = RunRequest(Run, TSteadyClock::now() + Limit, FStop.get());
    if (End == TEnd::weStop) {
      Reply.Error = fmt::format("Istek durduruldu ({})", Where);
      return Reply;
    }
    // A reply cut at the cap stands, however late its reading was ended.
    if (End == TEnd::weDeadline && !(Returned && Run->Reply.BodyCut)) {
      Reply.Error = fmt::format("Yanit alinamadi: istek {} ms icinde tamamlanmadi ({})", Limit.count(), Where);
      return Reply;
    }
    if (!Run->Sent && !Run->Reply.BodyCut) {
      Reply.Error = ErrorText(Run->Error, Where);
      return Reply;
    }
    Reply = std::move(Run->Reply);
    Reply.Answered = true;
    Reply.Status = Run->Response.status;
    Reply.StatusText = Run->Response.reason;
  } catch (const std::exception& E) {
    Reply = TApiReply{};
    Reply.Error = fmt::format("HTTP hatasi: {} ({})", E.what(), Where);
  }
  return Reply;
}

}  // namespace korvel::manager
