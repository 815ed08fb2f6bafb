#pragma once
// The error of every failed database call: the server's or the client library's own message.

#include <stdexcept>
#include <string>

namespace korvel {

class TDbError : public std::runtime_error {
 public:
  TDbError(unsigned ACode, const std::string& AMessage) : std::runtime_error(AMessage), FCode(ACode) {}
  // The server's or client library's error number; 0 for errors raised by this layer.
  unsigned Code() const { return FCode; }

 private:
  unsigned FCode;
};

}  // namespace korvel
