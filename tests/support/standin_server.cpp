#include "support/standin_server.h"

#include "platform/utf8_path.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace korvel::test {

namespace {

const std::vector<std::string> KPaths{"/test", "/status", "/clients", "/broadcast"};

}  // namespace

struct TStandInServer::TState {
  httplib::Server Server;
  std::thread Listener;
  int Port = 0;
  mutable std::mutex Lock;
  std::condition_variable Stopping;
  bool Stopped = false;
  std::map<std::string, TStandInReply> Replies;
  std::vector<TStandInRequest> Requests;

  void Handle(const httplib::Request& ARequest, httplib::Response& AResponse) {
    TStandInReply Reply;
    {
      std::unique_lock Guard(Lock);
      Requests.push_back({ARequest.method, ARequest.path, ARequest.get_header_value("Content-Type"), ARequest.body});
      Reply = Replies.at(ARequest.path);
      if (Reply.Delay.count() > 0) Stopping.wait_for(Guard, Reply.Delay, [this] { return Stopped; });
    }
    AResponse.status = Reply.Status;
    if (Reply.HugeBody > 0) {
      AResponse.set_content_provider(Reply.HugeBody, Reply.ContentType,
                                     [this](std::size_t, std::size_t ALength, httplib::DataSink& ASink) {
                                       static const std::string KBlock(64 * 1024, 'x');
                                       return !IsStopped() &&
                                              ASink.write(KBlock.data(), std::min(ALength, KBlock.size()));
                                     });
    } else if (Reply.Trickle.count() > 0) {
      const auto Trickle = Reply.Trickle;
      AResponse.set_content_provider(
          Reply.Body.size(), Reply.ContentType,
          [this, Body = Reply.Body, Trickle](std::size_t AOffset, std::size_t, httplib::DataSink& ASink) {
            std::unique_lock Guard(Lock);
            if (Stopping.wait_for(Guard, Trickle, [this] { return Stopped; })) return false;
            Guard.unlock();
            return ASink.write(Body.data() + AOffset, 1);
          });
    } else {
      AResponse.set_content(Reply.Body, Reply.ContentType);
    }
  }

  bool IsStopped() const {
    std::lock_guard Guard(Lock);
    return Stopped;
  }
};

TStandInReply TStandInReply::Silent() {
  TStandInReply Reply;
  Reply.Delay = std::chrono::hours(24);
  return Reply;
}

TStandInReply TStandInReply::Trickling(std::string ABody) {
  TStandInReply Reply{200, std::move(ABody)};
  Reply.Trickle = std::chrono::milliseconds(400);
  return Reply;
}

TStandInReply TStandInReply::Huge(std::size_t ABytes) {
  TStandInReply Reply{200, "", "text/plain"};
  Reply.HugeBody = ABytes;
  return Reply;
}

TStandInReply TStandInServer::DefaultReply(const std::string& APath) {
  if (APath == "/test") return {200, "KorvelServer calisiyor", "text/plain"};
  if (APath == "/status") return {200, R"({"tcpsocket":{"running":true,"port":3002}})"};
  if (APath == "/clients") return {200, R"({"clients":[]})"};
  return {200, R"({"success":true})"};
}

TStandInServer::TStandInServer() : FState(std::make_unique<TState>()) {
  TState& State = *FState;
  for (const std::string& Path : KPaths) State.Replies[Path] = DefaultReply(Path);
  const auto Handler = [&State](const httplib::Request& ARequest, httplib::Response& AResponse) {
    State.Handle(ARequest, AResponse);
  };
  for (const char* Path : {"/test", "/status", "/clients"}) State.Server.Get(Path, Handler);
  State.Server.Post("/broadcast", Handler);
  State.Port = State.Server.bind_to_any_port("127.0.0.1");
  if (State.Port <= 0) throw std::runtime_error("stand-in server: no loopback port");
  State.Listener = std::thread([&State] { State.Server.listen_after_bind(); });
  // Stop must find it running, or it would not end the listener.
  while (!State.Server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TStandInServer::~TStandInServer() { Stop(); }

int TStandInServer::Port() const { return FState->Port; }

void TStandInServer::SetReply(const std::string& APath, TStandInReply AReply) {
  std::lock_guard Guard(FState->Lock);
  FState->Replies.at(APath) = std::move(AReply);
}

std::vector<TStandInRequest> TStandInServer::Requests() const {
  std::lock_guard Guard(FState->Lock);
  return FState->Requests;
}

std::size_t TStandInServer::CountOf(const std::string& APath) const {
  std::lock_guard Guard(FState->Lock);
  std::size_t Count = 0;
  for (const TStandInRequest& Request : FState->Requests) Count += Request.Path == APath ? 1 : 0;
  return Count;
}

void TStandInServer::ClearRequests() {
  std::lock_guard Guard(FState->Lock);
  FState->Requests.clear();
}

void TStandInServer::Stop() {
  {
    std::lock_guard Guard(FState->Lock);
    FState->Stopped = true;
  }
  FState->Stopping.notify_all();
  FState->Server.stop();
  if (FState->Listener.joinable()) FState->Listener.join();
}

TServerLogWriter::TServerLogWriter(const std::string& AFolder)
    : FPath(Utf8FromPath(PathFromUtf8(AFolder) / "logs" / "korvel.log")) {
  std::filesystem::create_directories(PathFromUtf8(FPath).parent_path());
}

std::string TServerLogWriter::NumberedLine(int AIndex) { return "korvel satir " + std::to_string(AIndex); }

std::vector<std::string> TServerLogWriter::NumberedLines(int AFrom, int ATo) {
  std::vector<std::string> Lines;
  for (int I = AFrom; I <= ATo; ++I) Lines.push_back(NumberedLine(I));
  return Lines;
}

void TServerLogWriter::Append(const std::vector<std::string>& ALines) const {
  std::string Text;
  for (const std::string& Line : ALines) Text += Line + "\n";
  AppendRaw(Text);
}

void TServerLogWriter::AppendRaw(const std::string& AText) const {
  std::ofstream File(PathFromUtf8(FPath), std::ios::binary | std::ios::app);
  File << AText;
  if (!File.flush()) throw std::runtime_error("cannot append to " + FPath);
}

void TServerLogWriter::Truncate() const { std::filesystem::resize_file(PathFromUtf8(FPath), 0); }

void TServerLogWriter::Replace(const std::vector<std::string>& ALines) const {
  const std::filesystem::path Next = PathFromUtf8(FPath + ".new");
  {
    std::ofstream File(Next, std::ios::binary | std::ios::trunc);
    for (const std::string& Line : ALines) File << Line << "\n";
  }
  std::filesystem::rename(Next, PathFromUtf8(FPath));
}

}  // namespace korvel::test
