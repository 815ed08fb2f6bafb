#include "platform/tool_message.h"

namespace korvel {

namespace {

// Lines of a failed tool's output kept in the message.
constexpr int KMessageLines = 5;

}  // namespace

std::string TrimBlanks(const std::string& AText) {
  const auto First = AText.find_first_not_of(" \t\r\n");
  if (First == std::string::npos) return {};
  const auto Last = AText.find_last_not_of(" \t\r\n");
  return AText.substr(First, Last - First + 1);
}

std::string ToolMessage(const TCommandResult& AResult) {
  const std::string Text = TrimBlanks(AResult.ErrorOutput.empty() ? AResult.Output : AResult.ErrorOutput);
  std::string Message;
  int Lines = 0;
  for (std::size_t Start = 0; Start < Text.size() && Lines < KMessageLines; ++Lines) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Line = TrimBlanks(Text.substr(Start, End - Start));
    if (!Line.empty()) Message += (Message.empty() ? "" : " / ") + Line;
    Start = End + 1;
  }
  return Message;
}

}  // namespace korvel
