/*
 * Compares the exact bytes a console writes with the expected ones, drawing into a pipe, or into a
 * pseudo-terminal where the result depends on being on one. Both helpers destroy the console
 * before they read, so that an unfinished plain row is in the output too. They then call
 * restore_terminal(), because what was changed is remembered for the whole process and would leak
 * into the next test. The choice of style and locale is tested through plain arguments, without
 * touching the environment.
 */
#include "term/vt_console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "io/capture_pipe_testing.h"
#include "term/terminal_state.h"
#include "term/vt_keys.h"
#include "text/charset_testing.h"
#include "text/cp866.h"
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
  // The reset goes to the same pipe, so it is read away after the output is taken and while the
  // pipe is still open.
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

// A colour case adds an offset to a reordered number: brown is 6 here and 3 on the terminal, so it
// is 43 as a background; 12 is 8 + 4 and gives 100 + 1 = 101.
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

// After 80 characters the column stays 80 with the wrap pending, and only the y starts row 2. The
// three line ends are the wrap, the newline after yz and the one after the second full row, where
// the pending wrap adds none.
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

// Without a key source learn_position() has nothing to ask, and the count from row 1, column 1
// stands: seven characters put the cursor in column 8.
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

// A colour sequence ends in m, and neither the drawn text nor the clear sequence has that letter,
// so one search is enough. The second check keeps an empty output from passing.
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

// The prompt is 12 characters, so the field starts in column 13; xyzw covers abc and one blank,
// leaving six. The 82 equals signs break after 80. The move to row 9 ends the == row with one line
// end, not three, and column 3 shows as two leading blanks.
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
  // The first text is two characters longer, so without the erase in print_line() the row would
  // end in "1010". Going back to column 1 of the same row ends no line.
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

// "café-résumé.txt" and "密码.txt" as they are on disk.
const std::string cafe = "caf\xc3\xa9-r\xc3\xa9sum\xc3\xa9.txt";
const std::string chinese = "\xe5\xaf\x86\xe7\xa0\x81.txt";

TEST(VtConsoleNames, ShowsANameAsItIsAndCountsItsColumns) {
  const std::string vt = output_of(OutputStyle::vt, [&](Console& c) {
    c.print_outside("Encoding file `" + cafe + "`");
    EXPECT_EQ(c.column(), 32);  // the name's 15 characters in 21 bytes
    c.newline();
    c.print_outside(chinese);
    EXPECT_EQ(c.column(), 9);  // two columns a character
    c.newline();
    c.print_outside("cafe\xcc\x81");  // a combining accent takes no column
    EXPECT_EQ(c.column(), 5);
  });
  EXPECT_EQ(vt, "Encoding file `" + cafe + "`\r\n" + chinese + "\r\ncafe\xcc\x81");
}

TEST(VtConsoleNames, NothingOfANameDrivesTheTerminal) {
  // An escape and a line break as their glyphs, a C1 control and a direction override
  // as "_", a byte that starts no UTF-8 as its code page 866 letter.
  const std::string name =
      "a\x1b[2J\n\xc2\x9b"
      "1m\xe2\x80\xae"
      "b\xe9";
  for (const OutputStyle style : {OutputStyle::vt, OutputStyle::plain}) {
    const std::string out = output_of(style, [&](Console& c) {
      c.print_outside(name);
      // Twelve characters are shown, each one column wide, however many bytes they had in the
      // name.
      EXPECT_EQ(c.column(), 13);
      c.newline();
    });
    EXPECT_EQ(out, std::string("a\xe2\x86\x90[2J\xe2\x97\x99_1m_b\xd1\x89") +
                       (style == OutputStyle::vt ? "\r\n" : "\n"));
  }
}

TEST(VtConsoleNames, AWideCharacterThatMissesTheLastColumnStartsTheNextRow) {
  const std::string vt = output_of(OutputStyle::vt, [&](Console& c) {
    c.print(std::string(78, 'x'));
    c.print_outside("\xe5\xaf\x86\xe7\xa0\x81");  // 密 fills 79-80, 码 starts row 2
    EXPECT_EQ(c.row(), 2);
    EXPECT_EQ(c.column(), 3);
    // A two-column character has half its room here, so a blank is written and the character
    // starts row 6. The blank is the space after the H in the expected bytes.
    c.locate(5, 80);
    c.print_outside("\xe5\xaf\x86");  // column 80 left blank
    EXPECT_EQ(c.row(), 6);
    EXPECT_EQ(c.column(), 3);
  });
  EXPECT_EQ(vt, std::string(78, 'x') + "\xe5\xaf\x86\r\n\xe7\xa0\x81\x1b[5;80H \r\n\xe5\xaf\x86");
}

// The dash lands in column 2 and blanks column 1. Column 9 is a gap, and the character put in
// columns 10 and 11 is cut at 11, which blanks its half in column 10; those two columns are the
// blanks before the line end.
TEST(VtConsoleNames, PlainStyleRedrawsCellsOfWideCharactersWhole) {
  const std::string plain = output_of(OutputStyle::plain, [&](Console& c) {
    c.print_outside(chinese);
    c.locate(1, 2);
    c.print("-");  // over the second half of 密: its first half goes blank too
    c.locate(1, 10);
    c.print_outside("\xe7\xa0\x81");
    c.locate(1, 11);
    c.clear_line_end();  // cut in the middle of 码: no half of it stays
    c.newline();
    c.print_whole_outside_line("File `" + cafe + "` not found!");
  });
  EXPECT_EQ(plain, " -\xe7\xa0\x81.txt  \nFile `" + cafe + "` not found!\n");
}

TEST(VtConsoleNames, Cp866NamesAreShownAsTheyAreStored) {
  // With this charset print_outside() converts the name even off a terminal, and each byte is one
  // character, so the two bytes of an é come out as two.
  const ScopedCharset cp866(Charset::cp866);
  const std::string out = output_of(OutputStyle::plain, [&](Console& c) {
    c.print_outside("\xae\xe2\xe7\xf1\xe2.txt");  // отчёт.txt in code page 866
    c.newline();
    c.print_whole_outside_line(cafe);  // UTF-8 bytes taken as code page 866, as in the log
  });
  EXPECT_EQ(out, "\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.txt\n" + cp866_to_utf8(cafe) + "\n");
}

// A pseudo-terminal for the console, its locale set for the test.
std::string on_terminal(const char* lc_all, const Draw& draw) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no pty";
  const char* saved = std::getenv("LC_ALL");
  // A copy, because setenv() may change or free the text that getenv() pointed to.
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("LC_ALL", lc_all, 1);
  {
    // Made after LC_ALL is set, as the constructor reads the locale and keeps it.
    VtConsole console(slave, OutputStyle::vt);
    draw(console);
  }
  before ? ::setenv("LC_ALL", before->c_str(), 1) : ::unsetenv("LC_ALL");
  std::string out = read_until_quiet(master, 100);
  // Called before the close, so that a reset, if one is due, goes to this terminal and not to a
  // later file with the same number.
  restore_terminal();
  close(master);
  close(slave);
  return out;
}

TEST(VtConsoleNames, ATerminalOutsideAUtf8LocaleShowsTheStoredForm) {
  const Draw draw = [&](Console& c) {
    c.print_outside(cafe);
    c.print_outside(chinese);
  };
  EXPECT_EQ(on_terminal("C.UTF-8", draw), cafe + chinese);
  // In the stored form an accented letter loses its accent and each of the two Chinese characters
  // is one underscore. The names run together, as the drawing has no line end.
  EXPECT_EQ(on_terminal("C", draw), "cafe-resume.txt__.txt");
}

struct LocaleCase {
  const char* lc_all;
  const char* lc_ctype;
  const char* lang;
  bool utf8;
};

TEST(Utf8Locale, TheFirstVariableSetNamesIt) {
  // The rows with several values show the precedence: LC_ALL=C hides a UTF-8 LANG, while an empty
  // LC_ALL or LC_CTYPE is passed over.
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "ru_RU.KOI8-R", false},
      {nullptr, nullptr, "POSIX", false},
      {"C", nullptr, "en_US.UTF-8", false},
      {"", "ru_RU.UTF-8", "C", true},
      {nullptr, "", "C.UTF-8", true},
      {"en_US.ISO-8859-1", "C.UTF-8", "C.UTF-8", false},
  };
  for (const LocaleCase& c : cases) {
    // Null values are printed as a dash, since streaming a null character pointer is undefined.
    EXPECT_EQ(utf8_locale(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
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
      // An unset value gets its own word, so name_part() is not handed a null pointer.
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
  // Drops the console's own sequences, so that the next read holds the reset alone.
  pipe.drain();
  restore_terminal();
  // The three parts undo the colours, the hidden cursor and the shape. They are forgotten once
  // undone, so the second call writes nothing.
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

// In plain style color() and set_cursor_visible() return before noting a change, so there is
// nothing to reset. The pipe is not read in between, so the check covers the console's own output
// too.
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
