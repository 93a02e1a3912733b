#include "term/vt_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io/capture_pipe_testing.h"
#include "term/terminal_state.h"
#include "term/vt_keys.h"
#include "text/param_names_testing.h"

namespace orv {
namespace {

using Draw = std::function<void(Console&)>;

std::string output_of(OutputStyle style, const Draw& draw) {
  CapturePipe pipe;
  {
    VtConsole console(pipe.write_fd(), style);
    draw(console);
  }
  std::string out = pipe.drain();
  restore_terminal();  // forget what this console changed, so tests stay independent
  pipe.drain();
  return out;
}

struct BytesCase {
  const char* name;
  Draw draw;
  std::string vt;
  std::string no_color;
};

class VtConsoleBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(VtConsoleBytes, WritesTheSequence) {
  EXPECT_EQ(output_of(OutputStyle::vt, GetParam().draw), GetParam().vt);
  EXPECT_EQ(output_of(OutputStyle::vt_no_color, GetParam().draw), GetParam().no_color);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, VtConsoleBytes,
    ::testing::Values(
        BytesCase{"clear", [](Console& c) { c.clear(); }, "\x1b[2J\x1b[H", "\x1b[2J\x1b[H"},
        BytesCase{"locate", [](Console& c) { c.locate(3, 10); }, "\x1b[3;10H", "\x1b[3;10H"},
        BytesCase{"locate_clamped", [](Console& c) { c.locate(0, 99); }, "\x1b[1;80H",
                  "\x1b[1;80H"},
        BytesCase{"field_colours", [](Console& c) { c.color(11, 1); }, "\x1b[96;44m", ""},
        BytesCase{"code_colours", [](Console& c) { c.color(14, 0); }, "\x1b[93;40m", ""},
        BytesCase{"grey_on_black", [](Console& c) { c.color(7, 0); }, "\x1b[37;40m", ""},
        BytesCase{"dark_on_brown", [](Console& c) { c.color(8, 6); }, "\x1b[90;43m", ""},
        BytesCase{"red_on_cyan", [](Console& c) { c.color(4, 3); }, "\x1b[31;46m", ""},
        BytesCase{"white_on_light_red", [](Console& c) { c.color(15, 12); }, "\x1b[97;101m", ""},
        BytesCase{"blue_on_magenta", [](Console& c) { c.color(9, 5); }, "\x1b[94;45m", ""},
        BytesCase{"hide", [](Console& c) { c.set_cursor_visible(false); }, "\x1b[?25l",
                  "\x1b[?25l"},
        BytesCase{"show", [](Console& c) { c.set_cursor_visible(true); }, "\x1b[?25h", "\x1b[?25h"},
        BytesCase{"underline", [](Console& c) { c.set_cursor_shape(CursorShape::underline); },
                  "\x1b[4 q", "\x1b[4 q"},
        BytesCase{"block", [](Console& c) { c.set_cursor_shape(CursorShape::block); }, "\x1b[2 q",
                  "\x1b[2 q"},
        BytesCase{"blocks_as_utf8", [](Console& c) { c.print("\xdb\xdd:"); },
                  "\xe2\x96\x88\xe2\x96\x8c:", "\xe2\x96\x88\xe2\x96\x8c:"},
        BytesCase{"line_end", [](Console& c) { c.print_line("ok"); }, "ok\x1b[K\r\n",
                  "ok\x1b[K\r\n"},
        BytesCase{"control_bytes_shown_not_obeyed", [](Console& c) { c.print("\x1b[2J"); },
                  "\xe2\x86\x90[2J", "\xe2\x86\x90[2J"}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST(VtConsole, TextPastColumn80WrapsOnItsOwnLineEnd) {
  std::string row(80, 'x');
  const std::string out = output_of(OutputStyle::vt, [&](Console& c) {
    c.clear();
    c.print(row);
    EXPECT_EQ(c.row(), 1);
    EXPECT_EQ(c.column(), 80);
    c.print("yz");
    EXPECT_EQ(c.row(), 2);
    EXPECT_EQ(c.column(), 3);
    c.newline();
    c.print(row);
    c.newline();  // a full row and a line end take one row
    EXPECT_EQ(c.row(), 4);
  });
  EXPECT_EQ(out, "\x1b[2J\x1b[H" + row + "\r\nyz\r\n" + row + "\r\n");
}

TEST(VtConsole, TracksThePositionWithoutAnAnswerFromTheTerminal) {
  output_of(OutputStyle::vt, [](Console& c) {
    c.print("Label: ");  // no clear or locate yet, and no key reader to ask
    EXPECT_EQ(c.row(), 1);
    EXPECT_EQ(c.column(), 8);
    c.locate(5, 20);
    c.print("abc");
    EXPECT_EQ(c.row(), 5);
    EXPECT_EQ(c.column(), 23);
  });
}

TEST(VtConsole, NoColourMeansNoSgrAtAll) {
  const std::string out = output_of(OutputStyle::vt_no_color, [](Console& c) {
    c.clear();
    c.color(11, 1);
    c.print("field");
    c.color(7, 0);
    c.newline();
  });
  EXPECT_EQ(out.find('m'), std::string::npos) << out;
  EXPECT_NE(out.find("field"), std::string::npos);
}

TEST(VtConsole, PlainStyleWritesNoEscapeAndOneLinePerRow) {
  const std::string out = output_of(OutputStyle::plain, [](Console& c) {
    c.clear();
    c.color(7, 0);
    c.print("Enter name: ");
    c.set_cursor_visible(true);
    c.set_cursor_shape(CursorShape::block);
    c.color(11, 1);
    c.print("abc       ");  // a field, then redrawn as the user edits it
    c.locate(1, 13);
    c.print("xyzw");
    c.locate(1, 14);
    c.color(7, 0);
    c.newline();
    c.print_line("");
    c.print_line("  Keys: ");
    c.print(std::string(80, '-'));
    c.newline();
    c.print(std::string(82, '='));
    c.locate(9, 3);  // a new row ends the unfinished one
    c.print("\xdb\xdd");
    c.clear();
    c.print("last");  // ended when the console goes away
  });
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out, "Enter name: xyzw      \n\n  Keys: \n" + std::string(80, '-') + "\n" +
                     std::string(80, '=') + "\n==\n  \xe2\x96\x88\xe2\x96\x8c\nlast\n");
}

TEST(VtConsole, ALineClearsTheRestOfItsRowExceptAfterAFullRow) {
  const std::string row(80, 'x');
  const std::string vt = output_of(OutputStyle::vt, [&](Console& c) {
    c.print_line(row);
    c.print_line("short");
  });
  EXPECT_EQ(vt, row + "\r\nshort\x1b[K\r\n");  // no erase at column 80: it takes the last cell
  const std::string plain = output_of(OutputStyle::plain, [](Console& c) {
    c.print("Complete 100% /10 pack of 10");
    c.locate(1, 1);
    c.print_line("Complete 50% /5 pack of 10");  // the same row, drawn again shorter
  });
  EXPECT_EQ(plain, "Complete 50% /5 pack of 10\n");
}

TEST(VtConsole, PlainStyleKeepsTrackingThePosition) {
  output_of(OutputStyle::plain, [](Console& c) {
    c.print("Enter: ");
    EXPECT_EQ(c.column(), 8);
    c.locate(4, 30);
    EXPECT_EQ(c.row(), 4);
    EXPECT_EQ(c.column(), 30);
    c.print_line("x");
    EXPECT_EQ(c.row(), 5);
    EXPECT_EQ(c.column(), 1);
  });
}

struct StyleCase {
  bool is_terminal;
  const char* term;
  const char* no_color;
  OutputStyle style;
};

class OutputStyleChoice : public ::testing::TestWithParam<StyleCase> {};

TEST_P(OutputStyleChoice, FollowsTerminalAndEnvironment) {
  const StyleCase& c = GetParam();
  EXPECT_EQ(output_style(c.is_terminal, c.term, c.no_color), c.style);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputStyleChoice,
    ::testing::Values(StyleCase{false, "xterm", nullptr, OutputStyle::plain},
                      StyleCase{false, "xterm", "1", OutputStyle::plain},
                      StyleCase{true, "dumb", nullptr, OutputStyle::plain},
                      StyleCase{true, "dumb", "1", OutputStyle::plain},
                      StyleCase{true, "xterm-256color", nullptr, OutputStyle::vt},
                      StyleCase{true, nullptr, nullptr, OutputStyle::vt},
                      StyleCase{true, "xterm", "", OutputStyle::vt},
                      StyleCase{true, "xterm", "1", OutputStyle::vt_no_color},
                      StyleCase{true, "screen", "yes", OutputStyle::vt_no_color}),
    [](const auto& tp) {
      const StyleCase& c = tp.param;
      const auto value = [](const char* v) { return v == nullptr ? "unset" : name_part(v); };
      return std::string(c.is_terminal ? "Terminal" : "NoTerminal") + "_TERM_" + value(c.term) +
             "_NO_COLOR_" + value(c.no_color);
    });

TEST(TerminalRestore, ResetsOnlyWhatWasChangedAndOnlyOnce) {
  CapturePipe pipe;
  {
    VtConsole console(pipe.write_fd(), OutputStyle::vt);
    console.color(11, 1);
    console.set_cursor_visible(false);
    console.set_cursor_shape(CursorShape::block);
  }
  pipe.drain();
  restore_terminal();
  EXPECT_EQ(pipe.drain(), "\x1b[0m\x1b[?25h\x1b[0 q");
  restore_terminal();
  EXPECT_EQ(pipe.drain(), "");
  {
    VtConsole console(pipe.write_fd(), OutputStyle::vt);
    console.set_cursor_shape(CursorShape::underline);
  }
  pipe.drain();
  { TerminalGuard guard; }
  EXPECT_EQ(pipe.drain(), "\x1b[0 q");
}

TEST(TerminalRestore, PlainOutputNeedsNoReset) {
  CapturePipe pipe;
  {
    VtConsole console(pipe.write_fd(), OutputStyle::plain);
    console.color(11, 1);
    console.set_cursor_visible(false);
  }
  restore_terminal();
  EXPECT_EQ(pipe.drain(), "");
}

}  // namespace
}  // namespace orv
