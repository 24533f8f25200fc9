/*
 * Prints the console's messages, choice prompts and transfer progress to one stream. MessageBox
 * prints every message: AskChoice and MessageBoxWithDetails go through it. Before printing, it
 * ends an unfinished progress line, so a message never lands after a bar. Progress sets the
 * bar_shown_ flag that MessageBox clears. Questions are never really asked, so answers are either
 * the fixed Yes/No answer or a cancel.
 */
#include "platform/console_ui.h"

#include <unistd.h>

#include <string>

#include "platform/desktop_open.h"
#include "platform/terminal_text.h"

namespace norvane {

MessageAnswer ConsoleUI::MessageBox(const std::string& text, int style, const std::string& title) {
  // A progress bar is drawn with a CR and no newline; ending its line here keeps the message from
  // landing on the bar's line.
  if (bar_shown_) {
    std::fputc('\n', out_);
    bar_shown_ = false;
  }
  // Message texts may carry CR LF line breaks, which a terminal wants as LF alone, and text of
  // the server's, whose control characters (its line breaks too) must not reach the terminal.
  const std::string shown = EscapeForTerminal(
      text, (style & kFromServer) != 0 ? TerminalText::kServerMessage : TerminalText::kMessage);
  if (title.empty()) {
    std::fprintf(out_, "%s\n", shown.c_str());
  } else {
    std::fprintf(out_, "%s: %s\n", title.c_str(), shown.c_str());
  }
  std::fflush(out_);
  // Only a style holding all the kYesNo bits gets the configured answer; any other style yields
  // kOk.
  return (style & kYesNo) == kYesNo ? yes_answer_ : MessageAnswer::kOk;
}

std::optional<int> ConsoleUI::AskChoice(const std::string& text,
                                        const std::vector<std::string>& answers,
                                        const std::string& title) {
  std::string shown = text + "\n[";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) shown += " | ";
    // Every '&' in an answer is dropped, so "&Yes" shows as "Yes"; answers are joined as "[a | b |
    // c]".
    for (const char c : answers[i])
      if (c != '&') shown += c;
  }
  MessageBox(shown + "]", kOkOnly, title);
  return std::nullopt;
}

// The order of UserInterface::MessageBoxWithDetails, which this overrides.
MessageAnswer ConsoleUI::MessageBoxWithDetails(
    const std::string& text, int style,
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    const std::string& details, const std::string& title) {
  const MessageAnswer answer = MessageBox(text, style, title);
  if (!details.empty()) {
    // Details go to standard error whatever out_ is, and always with message escaping (line breaks
    // kept), even for a kFromServer style.
    std::fprintf(stderr, "%s\n", EscapeForTerminal(details, TerminalText::kMessage).c_str());
    std::fflush(stderr);
  }
  return answer;
}

bool ConsoleUI::OpenWithDesktop(const std::string& path) {
  return OpenWithDefaultApplication(path);
}

bool ConsoleUI::Progress(const TransferProgress& p) {
  constexpr std::uint64_t kThreshold = 1 << 20;
  // While a send is unfinished the bar tracks sending; once sent reaches send_total, or when
  // nothing is sent, it tracks receiving.
  const bool sending = p.send_total > 0 && p.sent < p.send_total;
  const std::uint64_t done = sending ? p.sent : p.received;
  const std::uint64_t total = sending ? p.send_total : p.receive_total;
  // Transfers of at most 1 MiB, and streams that are not terminals, draw nothing; true is returned
  // either way.
  if (std::max(total, done) <= kThreshold || !::isatty(::fileno(out_))) return true;
  constexpr int kWidth = 30;
  // With done 3 MiB of total 12 MiB, 30 * 3 / 12 fills 7 cells (integer division); a zero total
  // fills none.
  const int filled = total ? static_cast<int>(kWidth * done / total) : 0;
  std::fprintf(out_, "\r%s [%-*s] %6.1f MB", sending ? "sending  " : "receiving", kWidth,
               std::string(static_cast<std::size_t>(filled), '#').c_str(), done / 1048576.0);
  std::fflush(out_);
  bar_shown_ = true;
  return true;
}

}  // namespace norvane
