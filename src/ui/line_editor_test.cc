/*
 * Runs the line editor on scripted keys and an in-memory screen, then checks the returned text,
 * how editing ended, and the cells, colours and cursor left behind. A test queues its keys first
 * and then calls the fixture's edit, which puts the cursor at the field's place and goes through
 * edit_here to LineEditor. Screen, script and editor last for one test, so a second edit in it
 * meets the insert mode and the cells the first one left. A script has to bring its edit to an
 * end, by an ending key, a full field or a signal.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "term/interrupt.h"
#include "term/keys.h"
#include "term/memory_screen_testing.h"

namespace orv {
namespace {

constexpr int field_row = 5;
constexpr int field_col = 3;
// Forty different characters, so what a cell shows tells how far the text has scrolled: character
// 1 is A, 27 is 0, 31 is 4 and 40 is d.
const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

class LineEditorTest : public ::testing::Test {
 protected:
  struct Result {
    std::string value;
    int ret = 0;
    int length = 0;
    int lmax = 0;
  };

  // Edits at the field's place; `exit_when_full` and `overwrite` as EditOptions has them.
  Result edit(std::string value, int length, int lmax, std::string_view chars = "",
              bool exit_when_full = false, bool overwrite = false, bool masked = false) {
    // An edit leaves the cursor inside its field; without this a second edit would draw its field
    // from that cell on.
    screen.locate(field_row, field_col);
    return edit_here(std::move(value), length, lmax, {chars, exit_when_full, overwrite, masked});
  }
  Result edit_here(std::string value, int length, int lmax, const EditOptions& options = {}) {
    Result r{std::move(value), 0, length, lmax};
    const EditEnd end = editor.edit(screen, keys, r.value, length, lmax, options);
    r.ret = end.key;
    r.length = end.length;
    r.lmax = end.lmax;
    return r;
  }

  // The field's cells on the screen, `cells` wide.
  std::string field(int cells) const {
    return screen.row_full(field_row).substr(field_col - 1, static_cast<std::size_t>(cells));
  }
  // The cursor's cell in the field, 1-based.
  int cursor_cell() { return screen.column() - field_col + 1; }

  MemoryScreen screen;
  ScriptedKeys keys;
  LineEditor editor;
};

// A length of 5 gives 7 cells, columns 3 to 9. Column 2 must still have foreground 7 and column 10
// background 0, which shows that the field's colours stop at its edges.
TEST_F(LineEditorTest, DrawsFieldInItsColoursAndLeavesThemSet) {
  keys.enter();
  Result r = edit("abc", 5, 20);
  EXPECT_EQ(r.ret, LineEditor::ret_enter);
  EXPECT_EQ(r.value, "abc");
  EXPECT_EQ(field(7), "abc    ");
  for (int c = field_col; c < field_col + 7; ++c) {
    EXPECT_EQ(screen.fg(field_row, c), 11) << c;
    EXPECT_EQ(screen.bg(field_row, c), 1) << c;
  }
  EXPECT_EQ(screen.fg(field_row, field_col - 1), 7);
  EXPECT_EQ(screen.bg(field_row, field_col + 7), 0);
  EXPECT_EQ(screen.current_fg(), 11);
  EXPECT_EQ(screen.current_bg(), 1);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(screen.row(), field_row);
  EXPECT_EQ(cursor_cell(), 1);
}

struct ScrollCase {
  const char* name;
  std::vector<std::string> keys;
  std::string field;
  int cursor_cell;
};

class LineEditorScroll : public LineEditorTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(LineEditorScroll, FortyCharactersInTenWideField) {
  for (const auto& k : GetParam().keys) keys.key(k);
  keys.enter();
  Result r = edit(forty, 10, 256);
  EXPECT_EQ(r.value, forty);
  EXPECT_EQ(field(12), GetParam().field);
  EXPECT_EQ(cursor_cell(), GetParam().cursor_cell);
}

std::vector<std::string> repeat(const std::string& k, int n, std::vector<std::string> before = {}) {
  for (int i = 0; i < n; ++i) before.push_back(k);
  return before;
}

const std::string end_key = extended_key(scan::end);
const std::string home_key = extended_key(scan::home);
const std::string left_key = extended_key(scan::left);
const std::string right_key = extended_key(scan::right);

// After End the cursor is at position 41, in cell 12; cells 2 to 11 hold characters 31 to 40 and
// "<" stands for character 30. Ten Lefts reach character 31 in cell 2 without scrolling; the
// eleventh lands on character 30, so the field moves back by one. The first scroll to the right
// hides two characters at once: the twelfth Right would leave the 12 cells, and as the marker
// needs a cell of its own, both A and B go.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditorScroll,
    ::testing::Values(
        ScrollCase{"start", {}, "ABCDEFGHIJK>", 1},
        ScrollCase{"end", {end_key}, "<456789abcd ", 12},
        ScrollCase{"home_after_end", {end_key, home_key}, "ABCDEFGHIJK>", 1},
        ScrollCase{"right_to_last_cell", repeat(right_key, 11), "ABCDEFGHIJK>", 12},
        ScrollCase{"first_scroll_hides_two", repeat(right_key, 12), "<CDEFGHIJKL>", 12},
        ScrollCase{"left_to_cell_two", repeat(left_key, 10, {end_key}), "<456789abcd ", 2},
        ScrollCase{"left_scrolls_back", repeat(left_key, 11, {end_key}), "<3456789abc>", 2},
        ScrollCase{"left_back_to_frame_one", repeat(left_key, 11, repeat(right_key, 12)),
                   "ABCDEFGHIJK>", 2},
        ScrollCase{"right_stops_after_last", repeat(right_key, 45, {end_key}), "<456789abcd ", 12},
        ScrollCase{"left_stops_at_first", repeat(left_key, 3), "ABCDEFGHIJK>", 1},
        ScrollCase{"right_inside_scrolled_field_moves_cursor",
                   {end_key, left_key, left_key, left_key, right_key},
                   "<456789abcd ",
                   10}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(LineEditorTest, EndOfTextThatFitsLeavesNoMarkers) {
  keys.extended(scan::end).enter();
  edit("ABCDEFGHIJK", 10, 256);  // 11 characters: the last cell is free for the cursor
  EXPECT_EQ(field(12), "ABCDEFGHIJK ");
  EXPECT_EQ(cursor_cell(), 12);
  keys.extended(scan::end).enter();
  edit("ABCDEFGHIJ", 10, 256);
  EXPECT_EQ(field(12), "ABCDEFGHIJ  ");
  EXPECT_EQ(cursor_cell(), 11);
}

TEST_F(LineEditorTest, PrefilledFieldInsertsBeforeTheText) {
  keys.text("hello ").enter();
  EXPECT_EQ(edit("world", 20, 256).value, "hello world");
  EXPECT_EQ(cursor_cell(), 7);
}

TEST_F(LineEditorTest, TypingPastTheFieldScrollsUnderTheCursor) {
  keys.text("0123456789ABCDE").enter();
  Result r = edit("", 10, 256);
  EXPECT_EQ(r.value, "0123456789ABCDE");
  EXPECT_EQ(field(12), "<56789ABCDE ");
  EXPECT_EQ(cursor_cell(), 12);
}

TEST_F(LineEditorTest, OverwriteReplacesAndAppends) {
  keys.text("WXYZ!").enter();
  Result r = edit("wor", 20, 256, "", false, true);
  EXPECT_EQ(r.value, "WXYZ!");
  EXPECT_EQ(screen.cursor_shape(), CursorShape::block);
}

// The second edit passes overwrite = false and still overwrites: the option can turn overwrite
// mode on, but leaving it out does not turn it off. The Insert key does that here, so insertkey()
// goes from -1 to 0, and back to -1 in the third edit.
TEST_F(LineEditorTest, ModeCarriesOverToTheNextFieldUntilInsertToggles) {
  keys.text("X").enter();
  edit("abc", 20, 256, "", false, true);
  keys.text("Y").extended(scan::insert).text("Z").enter();
  Result second = edit("abc", 20, 256);
  EXPECT_EQ(second.value, "YZbc");  // Y overwrote, then Z was inserted
  EXPECT_EQ(screen.cursor_shape(), CursorShape::underline);
  EXPECT_EQ(editor.insertkey(), 0);
  keys.extended(scan::insert).enter();
  edit("", 20, 256);
  EXPECT_EQ(editor.insertkey(), -1);
  EXPECT_EQ(screen.cursor_shape(), CursorShape::block);
}

struct FullCase {
  const char* name;
  bool overwrite;
  std::vector<std::string> keys;
  std::string value;
  int cursor_cell;
};

class LineEditorFull : public LineEditorTest, public ::testing::WithParamInterface<FullCase> {};

TEST_P(LineEditorFull, FiveOfFive) {
  for (const auto& k : GetParam().keys) keys.key(k);
  keys.enter();
  Result r = edit("abcde", 10, 5, "", false, GetParam().overwrite);
  EXPECT_EQ(r.value, GetParam().value);
  EXPECT_EQ(cursor_cell(), GetParam().cursor_cell);
}

constexpr bool over = true;

// In overwrite mode a full field still takes characters, but typing does not carry the cursor past
// the last one. After End it stays at position 6 while x and then y replace character 5, giving
// abcdy; started on character 5, it stays there in the same way. Delete makes room in insert mode:
// abcde becomes bcde, four of five, and x goes in at the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditorFull,
    ::testing::Values(
        FullCase{"insert_at_start_ignored", false, {"x"}, "abcde", 1},
        FullCase{"insert_at_end_ignored", false, {end_key, "x"}, "abcde", 6},
        FullCase{"overwrite_at_start", over, {"x", "y"}, "xycde", 3},
        FullCase{"overwrite_after_end_replaces_last", over, {end_key, "x", "y"}, "abcdy", 6},
        FullCase{"overwrite_on_last_stays", over, {end_key, left_key, "x", "y"}, "abcdy", 5},
        FullCase{"delete_then_insert", false, {extended_key(scan::del), "x"}, "xbcde", 2}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(LineEditorTest, BackspaceAndDeleteAtTheEndsChangeNothing) {
  keys.backspace().extended(scan::end).extended(scan::del).enter();
  EXPECT_EQ(edit("abc", 10, 256).value, "abc");
  EXPECT_EQ(field(12), "abc         ");
  EXPECT_EQ(cursor_cell(), 4);
}

TEST_F(LineEditorTest, LeftAndBackspaceAtTheStartKeepTheCursorOnTheFirstCharacter) {
  keys.extended(scan::left).backspace().extended(scan::left).text("x").enter();
  EXPECT_EQ(edit("abc", 10, 256).value, "xabc");
  EXPECT_EQ(cursor_cell(), 2);
}

TEST_F(LineEditorTest, BackspaceAndDeleteInsideTheText) {
  keys.extended(scan::right).extended(scan::right).backspace().extended(scan::del).enter();
  EXPECT_EQ(edit("abcde", 10, 256).value, "ade");
  EXPECT_EQ(cursor_cell(), 2);
}

// End puts the cursor at position 41 with character 30 under the "<". Ten Backspaces bring it to
// position 31, cell 2, one step short of scrolling, and character 30 is now the last one held.
TEST_F(LineEditorTest, BackspaceScrollsBackLikeLeft) {
  keys.extended(scan::end);
  for (int i = 0; i < 10; ++i) keys.backspace();
  keys.enter();
  Result r = edit(forty, 10, 256);
  EXPECT_EQ(r.value, forty.substr(0, 30));
  // The cursor walked back to cell 2 without scrolling, so the field shows only "<".
  EXPECT_EQ(field(12), "<           ");
  EXPECT_EQ(cursor_cell(), 2);
  keys.extended(scan::home).enter();
  edit(r.value, 10, 256);
  EXPECT_EQ(field(12), "ABCDEFGHIJK>");
}

// Esc is reported as its code 27 and undoes nothing: the value holds the typed x. A caller that
// wants the old text back must keep a copy.
TEST_F(LineEditorTest, EscReturnsTheEditedText) {
  keys.text("x").escape();
  Result r = edit("abc", 10, 256);
  EXPECT_EQ(r.ret, 27);
  EXPECT_EQ(r.value, "xabc");
}

struct ExitCase {
  const char* name;
  std::string key;
  int ret;
};

class LineEditorExit : public LineEditorTest, public ::testing::WithParamInterface<ExitCase> {};

// The word after the ending key has five characters, and all five must still be in the script: the
// editor reads nothing past the key that ends the edit.
TEST_P(LineEditorExit, KeyEndsEditingWithItsCode) {
  keys.text("q").key(GetParam().key).text("never");
  Result r = edit("", 10, 256);
  EXPECT_EQ(r.ret, GetParam().ret);
  EXPECT_EQ(r.value, "q");
  EXPECT_EQ(keys.remaining(), 5u);
}

// An extended key is returned as its bare scan code, so F1 gives 59. Enter is the one case here
// whose result differs from its code: -1, not 13.
INSTANTIATE_TEST_SUITE_P(Cases, LineEditorExit,
                         ::testing::Values(ExitCase{"enter", "\r", -1}, ExitCase{"esc", "\x1b", 27},
                                           ExitCase{"tab", "\t", 9},
                                           ExitCase{"f1", extended_key(59), 59},
                                           ExitCase{"f10", extended_key(68), 68},
                                           ExitCase{"up", extended_key(72), 72},
                                           ExitCase{"down", extended_key(80), 80},
                                           ExitCase{"page_up", extended_key(73), 73},
                                           ExitCase{"page_down", extended_key(81), 81},
                                           ExitCase{"f11", extended_key(133), 133},
                                           ExitCase{"f12", extended_key(134), 134}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// 58 lies just below F1's 59 and 135 just above F12's 134, so the ending keys are tried at their
// outer edges. The last odd key is a code 0 with no scan code after it. The z shows that the edit
// went on through all of them.
TEST_F(LineEditorTest, ControlCodesAndUnknownExtendedKeysAreIgnored) {
  for (char c : std::string("\x01\x07\x0a\x1f")) keys.key(std::string(1, c));
  keys.extended(58).extended(84).extended(135).key(std::string(1, '\0')).text("z").enter();
  Result r = edit("ab", 10, 256);
  EXPECT_EQ(r.ret, -1);
  EXPECT_EQ(r.value, "zab");
}

TEST_F(LineEditorTest, RefusedCharacterRingsAndLeavesTheFieldAsItWas) {
  keys.text("ab").extended(scan::refused).text("c").extended(scan::refused).enter();
  Result r = edit("", 10, 256, "", false, false, true);
  EXPECT_EQ(r.value, "abc");
  EXPECT_EQ(screen.bells(), 2);
  EXPECT_EQ(field(4), "*** ");
  ScriptedKeys others;
  // The script is replaced but the screen and its bell count stay, so a count still at 2 means
  // that the second edit did not ring.
  keys = others;
  keys.extended(58).text("x").enter();
  edit("", 10, 256);
  EXPECT_EQ(screen.bells(), 2);  // an unknown key is ignored without a word
}

// A character code page 866 lacks arrives as the refused key with its UTF-8 form: a
// field of code page 866 text rings and keeps nothing of it, a file name field takes it;
// both ring for a control character, and a code page 866 key enters a name as UTF-8.
TEST_F(LineEditorTest, FileNameFieldTakesCharactersCodePage866Lacks) {
  const auto script = [](ScriptedKeys& k) {
    k.text("caf").key(extended_key(scan::refused) + "\xc3\xa9");  // é
    k.key(extended_key(scan::refused) + "\xe2\x80\xae");          // RLO: hidden
    k.key(std::string(1, '\xa4'));                                // д in code page 866
    k.key(extended_key(scan::refused) + "\xe5\xaf\x86").enter();  // 密
  };
  script(keys);
  EXPECT_EQ(edit("", 10, 256).value, "caf\xa4");
  EXPECT_EQ(screen.bells(), 3);
  ScriptedKeys name_keys;
  keys = name_keys;
  script(keys);
  screen.locate(field_row, field_col);
  EditOptions name;
  name.outside_name = true;
  // The bell count goes on from 3: the name field refuses the hidden character alone, which makes
  // 4. The byte a4, kept as it came by the first field, is here the two bytes d0 b4.
  EXPECT_EQ(edit_here("", 10, 256, name).value, "caf\xc3\xa9\xd0\xb4\xe5\xaf\x86");
  EXPECT_EQ(screen.bells(), 4);
  EXPECT_EQ(screen.current_fg(), 11);
  EXPECT_FALSE(screen.cursor_visible());
}

TEST_F(LineEditorTest, AllowedCharactersCompareWithoutCase) {
  keys.text("aAdbC!c").enter();
  EXPECT_EQ(edit("", 10, 256, "abc").value, "aAbCc");
}

// The third character reaches lmax and ends the edit as Tab would, with no ending key in the
// script; d, e and f stay unread for the next field.
TEST_F(LineEditorTest, ExitWhenFullLeavesAfterTheLastCharacter) {
  keys.text("abcdef");
  Result r = edit("", 10, 3, "", true);
  EXPECT_EQ(r.ret, 9);
  EXPECT_EQ(r.value, "abc");
  EXPECT_EQ(keys.remaining(), 3u);
  EXPECT_EQ(field(4), "abc ");
}

// The offered text is first cut to three characters, which already fills the field. The field
// shows them, but the edit ends with 9 before reading a key, so a caller can get the Tab end with
// no key pressed.
TEST_F(LineEditorTest, ExitWhenFullWithFullTextDrawsAndReadsNothing) {
  Result r = edit("abcdefgh", 10, 3, "", true);
  EXPECT_EQ(r.ret, 9);
  EXPECT_EQ(r.value, "abc");
  EXPECT_EQ(keys.reads(), 0);
  EXPECT_EQ(field(12), "abc         ");
}

struct ClampCase {
  int length, lmax, length_out, lmax_out;
};

class LineEditorClamp : public LineEditorTest, public ::testing::WithParamInterface<ClampCase> {};

// The widest field has 78 + 2 = 80 cells, so it starts in column 1; from column 3 it would reach
// column 82.
TEST_P(LineEditorClamp, WritesClampedSizesBack) {
  keys.enter();
  screen.locate(field_row, 1);
  Result r = edit_here("", GetParam().length, GetParam().lmax);
  EXPECT_EQ(r.length, GetParam().length_out);
  EXPECT_EQ(r.lmax, GetParam().lmax_out);
  // The drawn field is length + 2 cells; the cell after it stays untouched.
  EXPECT_EQ(screen.bg(field_row, r.length + 2), 1);
  if (r.length + 3 <= Console::columns) {
    EXPECT_EQ(screen.bg(field_row, r.length + 3), 0);
  }
}

// A size out of range takes the default, not the nearest limit: lmax 20000 becomes 256 and not
// 16384, length -3 becomes 78 and not 1. The last two cases stand on the upper limits and one past
// them.
INSTANTIATE_TEST_SUITE_P(Cases, LineEditorClamp,
                         ::testing::Values(ClampCase{0, 0, 78, 256}, ClampCase{100, 20000, 78, 256},
                                           ClampCase{-3, -1, 78, 256}, ClampCase{1, 1, 1, 1},
                                           ClampCase{78, 16384, 78, 16384},
                                           ClampCase{79, 16385, 78, 256}),
                         [](const auto& tp) {
                           // GoogleTest names may not contain a minus sign, so -3 is written
                           // Minus3 and its case is called LengthMinus3LmaxMinus1.
                           const auto number = [](int n) {
                             return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
                           };
                           return "Length" + number(tp.param.length) + "Lmax" +
                                  number(tp.param.lmax);
                         });

// The cut uses the corrected lmax: 0 becomes 256 first, then 300 characters become 256. Cutting to
// the asked 0 would have emptied the text.
TEST_F(LineEditorTest, ClampedLmaxCutsTheText) {
  keys.enter();
  Result r = edit(std::string(300, 'x'), 10, 0);
  EXPECT_EQ(r.lmax, 256);
  EXPECT_EQ(r.value.size(), 256u);
}

// With p4ss put before its 12 characters the text has 16 and scrolls: 11 stars and ">" at the
// start, "<" and 10 stars at the end. The markers are not masked.
TEST_F(LineEditorTest, MaskedFieldShowsStarsAndReturnsTheText) {
  keys.text("p4ss").extended(scan::home).enter();
  Result r = edit("word-of-mine", 10, 256, "", false, false, true);
  EXPECT_EQ(r.value, "p4ssword-of-mine");
  EXPECT_EQ(field(12), "***********>");
  keys.extended(scan::end).enter();
  edit(r.value, 10, 256, "", false, false, true);
  EXPECT_EQ(field(12), "<********** ");
  // The whole row is searched, not just the field's 12 cells, so a character of the text drawn
  // beside the field is found too.
  for (int c = 1; c <= Console::columns; ++c) {
    EXPECT_EQ(std::string("p4sword-f").find(screen.at(field_row, c)), std::string::npos) << c;
  }
}

TEST_F(LineEditorTest, SignalDuringTheWaitLeavesAtOnce) {
  // The pending signal is not part of the fixture, so it is cleared here and again at the end to
  // keep it from passing between tests.
  clear_pending_signal();
  keys.text("ab").interrupt(SIGTERM).text("cd");
  Result r = edit("", 10, 256);
  EXPECT_EQ(r.ret, LineEditor::ret_interrupted);
  EXPECT_EQ(r.value, "ab");
  EXPECT_EQ(keys.remaining(), 2u);
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(pending_signal(), SIGTERM);
  clear_pending_signal();
}

}  // namespace
}  // namespace orv
