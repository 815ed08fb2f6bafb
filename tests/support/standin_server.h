#pragma once
// A stand-in for the server KorvelManager manages: its HTTP API on a free loopback port, with
// replies each test scripts, and the requests it received. GET /test, /status and /clients and
// POST /broadcast answer; every other path answers 404. A reply can also misbehave on purpose:
// come late or never, trickle, or be huge.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

struct TStandInReply {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json";
  // The reply waits this long first, as a server that hangs (cut short when the server stops).
  std::chrono::milliseconds Delay{0};
  // Not zero: the body goes out one byte at a time, this long apart, as a server that trickles.
  std::chrono::milliseconds Trickle{0};
  // Not zero: a body of this many bytes of JSON-less text, made as it is sent, instead of Body.
  std::size_t HugeBody = 0;

  // Takes the request and never answers until the server stops.
  static TStandInReply Silent();
  // Status 200 with ABody, one byte every 0.4 s.
  static TStandInReply Trickling(std::string ABody);
  // Status 200 with a body of ABytes bytes.
  static TStandInReply Huge(std::size_t ABytes);
};

struct TStandInRequest {
  std::string Method;
  std::string Path;
  std::string ContentType;
  std::string Body;
};

class TStandInServer {
 public:
  // Listens at once; throws std::runtime_error when it cannot.
  TStandInServer();
  ~TStandInServer();
  TStandInServer(const TStandInServer&) = delete;
  TStandInServer& operator=(const TStandInServer&) = delete;

  int Port() const;
  // The reply of one of the four paths from now on.
  void SetReply(const std::string& APath, TStandInReply AReply);
  std::vector<TStandInRequest> Requests() const;
  std::size_t CountOf(const std::string& APath) const;
  void ClearRequests();
  // Stops listening; the port refuses connections afterwards.
  void Stop();

  // Replies the stand-in gives until told otherwise.
  static TStandInReply DefaultReply(const std::string& APath);

 private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// Writes the managed server's log, logs/korvel.log below the folder (with the system's separator),
// as the server does: UTF-8 lines, each ended by a line break, appended.
class TServerLogWriter {
 public:
  explicit TServerLogWriter(const std::string& AFolder);

  const std::string& Path() const { return FPath; }
  // "korvel satir <n>" for n in [AFrom, ATo].
  static std::string NumberedLine(int AIndex);
  static std::vector<std::string> NumberedLines(int AFrom, int ATo);

  void Append(const std::vector<std::string>& ALines) const;
  void AppendNumbered(int AFrom, int ATo) const { Append(NumberedLines(AFrom, ATo)); }
  // Bytes as given: a line still being written, a byte-order mark, CR LF breaks.
  void AppendRaw(const std::string& AText) const;
  // Empties the file in place (same file), as a log cut short.
  void Truncate() const;
  // Puts a new file with ALines in place of the old one, as a rotated log.
  void Replace(const std::vector<std::string>& ALines) const;

 private:
  std::string FPath;
};

}  // namespace korvel::test
