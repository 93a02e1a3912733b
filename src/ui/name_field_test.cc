/*
 * Checks the editing of file names at three levels: NameField alone, with written cases and with
 * random text and keys; LineEditor on a memory screen, with and without outside_name; and
 * LineEditor on a terminal console whose output goes into a pipe. The direct tests send each step
 * through apply and then look at text(), cells() and cursor_cell() separately, since bytes,
 * characters and columns are three different counts here.
 */
#include "ui/name_field.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "io/capture_pipe_testing.h"
#include "term/keys.h"
#include "term/memory_screen_testing.h"
#include "term/terminal_state.h"
#include "term/vt_console.h"
#include "text/shown_text.h"
#include "ui/line_editor.h"

namespace orv {
namespace {

// One editing step: a key name in angle brackets, or a character typed.
void apply(NameField& f, const std::string& step, bool overwrite) {
  // Moves and deletions ignore `overwrite`. Whatever is not a key name is typed as one character,
  // and the answer of type() is dropped, so a refused character is a step that changes nothing.
  if (step == "<left>") return f.left();
  if (step == "<right>") return f.right();
  if (step == "<home>") return f.home();
  if (step == "<end>") return f.end();
  if (step == "<bs>") return f.backspace();
  if (step == "<del>") return f.del();
  f.type(step, overwrite);
}

struct EditCase {
  const char* what;
  std::string text;
  int length;
  int lmax;
  std::vector<std::string> steps;
  bool overwrite;
  std::string result;
  std::string cells;
  int cursor_cell;
};

// The cursor's cell can change while its position does not. In abcd with length 3 and lmax 4, End
// puts the cursor in cell 5, the last; overwriting d with a wide character leaves it at position
// 5, which is now cell 6, so the field scrolls by one and the cursor is in cell 5 again.
TEST(NameField, EditsUtf8ByCharacterInDisplayColumns) {
  const std::string e_acute = "\xc3\xa9";        // é, one code point
  const std::string e_combined = "e\xcc\x81";    // e and a combining acute
  const std::string mi = "\xe5\xaf\x86";         // 密, two columns
  const std::string emoji = "\xf0\x9f\x98\x80";  // two columns
  const std::string acute = "\xcc\x81";          // the combining acute alone
  // With length 4 the field has 6 cells, and characters may use cells up to 5. For four wide
  // characters, End gives position 5, unscrolled cell 9; with character 2 under the "<",
  // characters 3 and 4 take cells 2 to 5 and the cursor cell 6. Three Lefts reach position 2, the
  // one under the "<", so the field returns to its start with the cursor in cell 3. After abcd a
  // wide character would need cells 5 and 6, so it is left out: cell 5 is blank and ">" follows.
  const EditCase cases[] = {
      {"offered name shown whole",
       "caf" + e_acute + ".orv",
       10,
       20,
       {},
       false,
       "caf" + e_acute + ".orv",
       "caf" + e_acute + ".orv    ",
       1},
      {"end goes after the last character",
       "caf" + e_acute,
       10,
       20,
       {"<end>"},
       false,
       "caf" + e_acute,
       "caf" + e_acute + "        ",
       5},
      {"backspace takes a two-byte character whole",
       "caf" + e_acute,
       10,
       20,
       {"<end>", "<bs>"},
       false,
       "caf",
       "caf         ",
       4},
      {"backspace takes a letter with its combining mark",
       "caf" + e_combined + "x",
       10,
       20,
       {"<end>", "<left>", "<bs>"},
       false,
       "cafx",
       "cafx        ",
       4},
      {"delete takes a wide character whole",
       mi + "ab",
       10,
       20,
       {"<del>"},
       false,
       "ab",
       "ab          ",
       1},
      {"a wide character moves the cursor two columns",
       "ab",
       10,
       20,
       {"<end>", mi},
       false,
       "ab" + mi,
       "ab" + mi + "        ",
       5},
      {"right over a wide character",
       mi + mi + "a",
       10,
       20,
       {"<right>", "<right>"},
       false,
       mi + mi + "a",
       mi + mi + "a       ",
       5},
      {"insert before a wide character",
       mi + "a",
       10,
       20,
       {"x"},
       false,
       "x" + mi + "a",
       "x" + mi + "a        ",
       2},
      {"overwrite replaces a wide character by a narrow one",
       mi + "a",
       10,
       20,
       {"x"},
       true,
       "xa",
       "xa          ",
       2},
      {"overwrite replaces a narrow character by a wide one",
       "ab",
       10,
       20,
       {emoji},
       true,
       emoji + "b",
       emoji + "b         ",
       3},
      {"a typed mark joins the character before the cursor",
       "cafe",
       10,
       20,
       {"<end>", acute},
       false,
       "caf" + e_combined,
       "caf" + e_combined + "        ",
       5},
      {"a mark with nothing before it is refused",
       "ab",
       10,
       20,
       {acute},
       false,
       "ab",
       "ab          ",
       1},
      {"a hidden character is refused",
       "ab",
       10,
       20,
       {"\xe2\x80\xae"},
       false,
       "ab",
       "ab          ",
       1},
      {"an offered mark alone is drawn on a blank",
       acute + "a",
       10,
       20,
       {"<end>"},
       false,
       acute + "a",
       " " + acute + "a          ",
       3},
      {"a byte that is not UTF-8 is one character",
       "a\xe9z",
       10,
       20,
       {"<end>", "<bs>", "<bs>"},
       false,
       "a",
       "a           ",
       2},
      {"full field: insert takes nothing",
       "ab" + mi,
       10,
       3,
       {"<end>", "x"},
       false,
       "ab" + mi,
       "ab" + mi + "        ",
       5},
      {"offered text cut to lmax characters",
       mi + mi + mi + mi,
       10,
       3,
       {},
       false,
       mi + mi + mi,
       mi + mi + mi + "      ",
       1},
      // Scrolling: a field of 4 text columns has 6 cells.
      {"a wide character that would not fit leaves a blank before >",
       "abcd" + mi,
       4,
       20,
       {},
       false,
       "abcd" + mi,
       "abcd >",
       1},
      {"end of a long wide text shows < and the tail",
       mi + mi + mi + mi,
       4,
       20,
       {"<end>"},
       false,
       mi + mi + mi + mi,
       "<" + mi + mi + " ",
       6},
      {"typing a wide character at the last column scrolls it in whole",
       "abcd",
       4,
       20,
       {"<end>", mi},
       false,
       "abcd" + mi,
       "<cd" + mi + " ",
       6},
      {"overwriting a full field's last character by a wide one scrolls",
       "abcd",
       3,
       4,
       {"<end>", mi},
       true,
       "abc" + mi,
       "<c" + mi + " ",
       5},
      {"left to the first character after <",
       mi + mi + mi + mi,
       4,
       20,
       {"<end>", "<left>", "<left>"},
       false,
       mi + mi + mi + mi,
       "<" + mi + mi + " ",
       2},
      {"left onto the character under < scrolls one back",
       mi + mi + mi + mi,
       4,
       20,
       {"<end>", "<left>", "<left>", "<left>"},
       false,
       mi + mi + mi + mi,
       mi + mi + " >",
       3},
      {"backspace at the < scrolls back",
       "abcdefgh",
       4,
       20,
       {"<end>", "<left>", "<left>", "<left>", "<left>", "<bs>"},
       false,
       "abcefgh",
       "<efgh ",
       2},
  };
  for (const EditCase& c : cases) {
    NameField f(c.text, c.length, c.lmax);
    for (const std::string& step : c.steps) apply(f, step, c.overwrite);
    EXPECT_EQ(f.text(), c.result) << c.what;
    EXPECT_EQ(f.cells(), c.cells) << c.what;
    EXPECT_EQ(f.cursor_cell(), c.cursor_cell) << c.what;
  }
}

TEST(NameField, RefusesHiddenCharactersAndLoneMarksOnly) {
  NameField f("a", 10, 2);
  EXPECT_FALSE(f.type("\xc2\x9b", false));      // C1 control CSI
  EXPECT_FALSE(f.type("\xe2\x80\x8b", false));  // zero-width space
  EXPECT_FALSE(f.type("ab", false));            // not one character
  EXPECT_TRUE(f.type("\xe5\xaf\x86", false));
  // True says that the character is one the field accepts, not that it was stored: the text
  // already holds lmax = 2 characters, and in insert mode z changes nothing.
  EXPECT_TRUE(f.type("z", false));  // full: taken as the code page 866 field takes it
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter a would be read as part of the byte 86.
  EXPECT_EQ(f.text(),
            "\xe5\xaf\x86"
            "a");
}

// Whatever the text and the keys, the field draws exactly its length + 2 columns as the
// console counts them, and the cursor stays on one of its cells, after the "<" when the
// text is scrolled.
TEST(NameField, AnyTextAndKeysKeepTheFieldItsWidth) {
  // The mix has characters of one and two columns, a mark with none, hidden characters and a lone
  // byte e9. No piece begins with a UTF-8 continuation byte, so joining pieces cannot complete a
  // sequence that e9 starts.
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           "\xc3\xa9",
                                           "\xd0\xb4",
                                           "\xe5\xaf\x86",
                                           "\xf0\x9f\x98\x80",
                                           "\xcc\x81",
                                           "\xe2\x80\xae",
                                           "\xe9",
                                           "\x1b",
                                           "\xef\xbc\xa1"};
  const std::vector<std::string> steps = {"<left>", "<right>", "<home>", "<end>", "<bs>", "<del>"};
  // The seed is fixed and the numbers are reduced with %, not by a standard distribution, whose
  // results may differ between libraries, so a run number in a failure message names the same text
  // and keys everywhere.
  std::mt19937 random(7);
  for (int run = 0; run < 400; ++run) {
    const int length = 1 + static_cast<int>(random() % 8);
    const int lmax = 1 + static_cast<int>(random() % 20);
    std::string text;
    for (std::size_t i = random() % 16; i > 0; --i) text += pieces[random() % pieces.size()];
    NameField f(text, length, lmax);
    const bool overwrite = random() % 2 == 0;
    for (int i = 0; i < 60; ++i) {
      const std::string& step =
          random() % 2 == 0 ? steps[random() % steps.size()] : pieces[random() % pieces.size()];
      apply(f, step, overwrite);
      const std::string cells = f.cells();
      // The test stops at the first failure, as the steps after it would start from a state that
      // is already wrong.
      ASSERT_EQ(shown_columns(cells), static_cast<std::size_t>(length + 2))
          << "run " << run << " step " << i << ": [" << cells << "]";
      // No piece is a "<", so one in the first cell is the scroll marker, and the cursor then has
      // to be in cell 2 or later.
      ASSERT_GE(f.cursor_cell(), cells[0] == '<' ? 2 : 1) << "run " << run << " step " << i;
      ASSERT_LE(f.cursor_cell(), length + 2) << "run " << run << " step " << i;
      ASSERT_LE(f.size(), lmax);
    }
  }
}

// With ASCII text only, the name field's editor draws, moves and returns exactly what the
// code page 866 field does, key for key.
TEST(NameField, AsciiEditingMatchesTheCodePage866FieldKeyForKey) {
  // None of these keys ends an edit, so the Enter added to each script is what does. With Insert
  // among them a script can change between both modes several times.
  const std::vector<std::string> keys = {extended_key(scan::left),
                                         extended_key(scan::right),
                                         extended_key(scan::home),
                                         extended_key(scan::end),
                                         extended_key(scan::del),
                                         extended_key(scan::insert),
                                         "\b",
                                         "a",
                                         "b",
                                         "c",
                                         "d",
                                         "e",
                                         "f",
                                         "g",
                                         "h"};
  std::mt19937 random(20261226);
  for (int run = 0; run < 300; ++run) {
    const int length = 1 + static_cast<int>(random() % 6);
    const int lmax = 1 + static_cast<int>(random() % 14);
    std::string offered(random() % 10, 'x');
    // Offered letters run from k to t and typed ones from a to h, so a mismatch shows whether old
    // or new text is out of place. Up to 9 are offered against an lmax that can be as low as 1,
    // which also compares how the text is cut.
    for (char& ch : offered) ch = static_cast<char>('k' + random() % 10);
    std::vector<std::string> script;
    for (int i = 0; i < 40; ++i) script.push_back(keys[random() % keys.size()]);
    script.emplace_back("\r");

    std::string drawn[2];
    std::string value[2];
    int cursor[2] = {0, 0};
    // Pass 0 is the code page 866 field and pass 1 the name field. Each needs its own editor,
    // since the insert mode left by pass 0 would carry over into pass 1, and its own screen and
    // unread script.
    for (int name = 0; name < 2; ++name) {
      MemoryScreen screen;
      ScriptedKeys typed(script);
      LineEditor editor;
      screen.locate(3, 5);
      value[name] = offered;
      EditOptions options;
      options.outside_name = name == 1;
      editor.edit(screen, typed, value[name], length, lmax, options);
      drawn[name] = screen.row_full(3);
      cursor[name] = screen.cursor_column();
    }
    EXPECT_EQ(drawn[1], drawn[0]) << "run " << run;
    EXPECT_EQ(value[1], value[0]) << "run " << run;
    EXPECT_EQ(cursor[1], cursor[0]) << "run " << run;
  }
}

// A name's escape, line break, C1 control and direction override reach the terminal as
// glyphs or "_" while it is edited, and the name comes back with its own bytes.
TEST(NameField, NothingOfAnEditedNameDrivesTheTerminal) {
  // The literals are split after the bytes 9b and ae because the 1 and the b that follow are hex
  // digits and would be read into the escapes. The final e9 starts no complete UTF-8 sequence.
  const std::string name =
      "a\x1b[2J\n\xc2\x9b"
      "1m\xe2\x80\xae"
      "b\xe9";
  CapturePipe pipe;
  std::string value = name;
  {
    VtConsole console(pipe.write_fd(), OutputStyle::vt);
    ScriptedKeys keys;
    keys.extended(scan::end).extended(scan::left).extended(scan::home).enter();
    console.locate(2, 17);
    EditOptions options;
    options.outside_name = true;
    LineEditor().edit(console, keys, value, 62, 255, options);
  }
  const std::string out = pipe.drain();
  // Called once `out` is taken, and followed by a drain whose result is dropped, so anything it
  // writes is not part of the text searched below.
  restore_terminal();
  pipe.drain();
  EXPECT_EQ(value, name);
  // In order: ESC is drawn as ←, the line feed as ◙, the C1 control and the direction override as
  // one "_" each, and the byte e9 as щ, its character in code page 866.
  EXPECT_NE(out.find("a\xe2\x86\x90[2J\xe2\x97\x99_1m_b\xd1\x89"), std::string::npos) << out;
  // ESC is looked for together with [2J, not alone, because a VT console sends escape sequences of
  // its own.
  for (const std::string_view unsafe : {"\x1b[2J", "\n", "\xc2\x9b", "\xe2\x80\xae"}) {
    EXPECT_EQ(out.find(unsafe), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace orv
