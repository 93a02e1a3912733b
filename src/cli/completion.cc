/*
 * Ends a run: it builds the message and status of an abnormal or signalled end, writes the message
 * to the log and the screen, and hands back the exit status. A RunEnd carries both parts from the
 * step that stops the run to the function that reports it. The log gets the message as it is,
 * while the screen gets a copy turned from UTF-8 into code page 866. The check for a pending
 * signal gives an empty result when the run may go on.
 */
#include "cli/completion.h"

#include <csignal>
#include <utility>

#include "cli/driver_status.h"
#include "term/cp866.h"
#include "term/interrupt.h"
#include "ui/progress_bar.h"

namespace orv {
namespace {

// UTF-8 lead and continuation bytes of the two- and three-byte forms, which hold every
// character of code page 866.
constexpr unsigned char ascii_end = 0x80;
// 0xC0 and 0xC1 could only start overlong forms of ASCII, so they are not taken as leads.
constexpr unsigned char lead2_first = 0xC2;
constexpr unsigned char lead2_last = 0xDF;
constexpr unsigned char lead3_first = 0xE0;
constexpr unsigned char lead3_last = 0xEF;
constexpr unsigned char lead2_bits = 0x1F;
constexpr unsigned char lead3_bits = 0x0F;
constexpr unsigned char tail_mask = 0xC0;
constexpr unsigned char tail_mark = 0x80;
constexpr unsigned char tail_bits = 0x3F;
constexpr int tail_shift = 6;

// The length and code point of the UTF-8 sequence at the start of `s`; 0 when there is
// none there.
std::size_t utf8_sequence(std::string_view s, char32_t& code_point) {
  // Needs a non-empty `s`; screen_text calls it only while text is left.
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t len = 0;
  if (lead >= lead2_first && lead <= lead2_last) {
    len = 2;
    code_point = lead & lead2_bits;
  } else if (lead >= lead3_first && lead <= lead3_last) {
    len = 3;
    code_point = lead & lead3_bits;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & tail_mask) != tail_mark) return 0;
    // For the bytes D0 BE the lead gives 0x10, the shift makes it 0x400, and the tail's 0x3E
    // completes U+043E.
    code_point = (code_point << tail_shift) | (b & tail_bits);
  }
  return len;
}

std::string signal_name(int signo) {
  switch (signo) {
    case SIGINT: return "Interrupted (Ctrl-C)";
    case SIGTERM: return "Terminated (SIGTERM)";
    case SIGHUP: return "Hung up (SIGHUP)";
    case SIGPIPE: return "Output closed (SIGPIPE)";
    default: return "Stopped by signal " + std::to_string(signo);
  }
}

}  // namespace

RunEnd abort_end(std::string message) { return {std::move(message), exit_status::abnormal}; }

RunEnd signal_end(int signo) {
  const int status = signo > 0 ? exit_status::signal_base + signo : exit_status::abnormal;
  return {"Orvantis aborted. " + signal_name(signo), status};
}

StepResult pending_signal_end() {
  if (const int signo = pending_signal(); signo != 0) return signal_end(signo);
  return std::nullopt;
}

int orvcomlete(Console& console, SessionLog* log, const RunEnd& end) {
  if (log != nullptr) orvcomlete_log(*log, end.message);  // the file closes with its marker
  completed(console, screen_text(end.message));
  return end.status;
}

std::string screen_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    const bool ascii = static_cast<unsigned char>(text[0]) < ascii_end;
    const std::size_t len = ascii ? 0 : utf8_sequence(text, cp);
    const int byte = len == 0 ? -1 : cp866_from_unicode(cp);
    // One byte goes out unchanged and the scan resumes at the next, so broken UTF-8 and characters
    // without a code page 866 form keep their bytes, and the loop moves on with any input.
    if (byte < 0) {
      out += text[0];
      text.remove_prefix(1);
    } else {
      out += static_cast<char>(byte);
      text.remove_prefix(len);
    }
  }
  return out;
}

}  // namespace orv
