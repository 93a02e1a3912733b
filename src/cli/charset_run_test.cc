// Whole runs with text beyond ASCII: code page 866 inside the container, on the screen
// and in the checksums; UTF-8 in file names, input-data and report files and the log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/driver_testing.h"
#include "ops/operations.h"
#include "params/named_parameters.h"
#include "text/charset_testing.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::cfg_value;
using testing::DriverTest;
using testing::read_file;
using testing::write_file;

// The same words in both forms: UTF-8 outside, code page 866 inside.
constexpr const char* report_utf8 = "отчёт";
// One byte for each of the five letters, where the UTF-8 form takes two, so the two forms differ
// in length as well as in bytes.
constexpr const char* report_cp866 = "\xae\xe2\xe7\xf1\xe2";
constexpr const char* password_utf8 = "пароль1";
// The literal is split before the digit because a hex escape takes every hex digit that follows
// it: "\xec1" would be read as one escape.
constexpr const char* password_cp866 =
    "\xaf\xa0\xe0\xae\xab\xec"
    "1";
constexpr const char* login_utf8 = "Иван";
constexpr const char* login_cp866 = "\x88\xa2\xa0\xad";
constexpr const char* description_utf8 = "отчёт за год";
constexpr const char* description_cp866 = "\xae\xe2\xe7\xf1\xe2 \xa7\xa0 \xa3\xae\xa4";
// Two characters in six UTF-8 bytes, which lets a test tell a replacement made per character from
// one made per byte.
constexpr const char* chinese = "密码";  // no code page 866 form

// One line of an input-data or report file. The value goes in byte for byte, so the caller decides
// its encoding by the constant it passes.
std::string cfg_line(const std::string& name, const std::string& value) {
  return name + "=s:" + value + "\r\n";
}

// The stored name and description of a container, byte for byte.
struct Stored {
  std::string name;
  std::string description;
  bool operator==(const Stored&) const = default;
};

Stored stored_in(const std::string& container) {
  const ScopedCharset raw(Charset::cp866);  // the record then holds the stored bytes
  testing::Harness h;
  const testing::Outcome o = testing::outcome_of(h, orv::info(h.env, InfoRequest{container}));
  const int retf = o.retf;
  const std::string& report = o.record;
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void. After a failure the caller still gets a value to compare.
  EXPECT_EQ(retf, 0) << container;
  return {parameter_value(report, "FILE_DECODE"), parameter_value(report, "DESCRIPTION")};
}

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Gives each test the same plain text and the helpers for runs with Cyrillic credentials. The runs
// start with UTF-8 outside, and a test that wants code page 866 asks for it with --charset.
class CharsetRunTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // Every line carries its own number, so a part lost, repeated or moved in a round trip shows
    // up in the comparison. The text comes to 20890 bytes.
    for (int i = 0; i < 2000; ++i) plain_ += "line " + std::to_string(i) + "\r\n";
  }

  // An input-data file for an encode of `in` to `out` with the Cyrillic credentials.
  void write_encode_cfg(const std::string& path, const std::string& in, const std::string& out,
                        const std::string& password = password_utf8) {
    write_file(path, cfg_line("LOGIN", login_utf8) + cfg_line("PASSWORD", password) +
                         cfg_line("FILE_DECODE", in) + cfg_line("FILE_ENCODE", out) +
                         cfg_line("DESCRIPTION", description_utf8));
  }

  // The new code as the last run left it on the screen, or an empty string when no row shows one.
  // Rows count from 1, so 0 means not found. The label "   VLSI: " is nine characters long and is
  // cut off. Call it before the next run, which clears the screen.
  std::string code_shown() const {
    const int row = find_row("   VLSI: ");
    return row == 0 ? std::string() : screen.row_text(row).substr(9);
  }

  const ScopedCharset charset_{Charset::utf8};  // a run may change it; each test starts here
  std::string plain_;
};

// Follows one set of values to each place they reach: the container and the screen hold code page
// 866, while the file names on disk and the log keep UTF-8.
TEST_F(CharsetRunTest, EncodeStoresCodePage866AndShowsIt) {
  const std::string in = std::string(report_utf8) + ".txt";
  write_file(in, plain_);
  write_encode_cfg("in.cfg", in, std::string(report_utf8) + ".orv");
  ASSERT_EQ(run({"e", "/i", "in.cfg", "/s", "run.log"}), 0) << screen.row_text(1);

  const std::string container = std::string(report_utf8) + ".orv";
  ASSERT_TRUE(fs::exists(container));
  EXPECT_EQ(stored_in(container), (Stored{std::string(report_cp866) + ".txt", description_cp866}));
  EXPECT_GT(find_row("Encoding file `" + std::string(report_cp866) + ".txt` to `" + report_cp866 +
                     ".orv`"),
            0);
  EXPECT_EQ(box("FILE_DECODE: "), std::string(report_cp866) + ".txt");
  EXPECT_EQ(box("FILE_ENCODE: "), std::string(report_cp866) + ".orv");
  EXPECT_EQ(box("DESCRIPTION: "), description_cp866);
  EXPECT_EQ(box("LOGIN      : "), login_cp866);

  const std::string log = read_file("run.log");
  EXPECT_TRUE(contains(log, " --> FILE_IN:      " + in + "\r\n")) << log;
  EXPECT_TRUE(contains(log, " --> DESCRIPTION : " + std::string(description_utf8) + "\r\n"));
  // The log must not pick up the screen's form of the name in any of its lines, not just in the
  // two checked above.
  EXPECT_FALSE(contains(log, report_cp866));
}

// A report has to be usable as the input data of a later decode, so its lines must be in the
// encoding that the input is read in, UTF-8 here.
TEST_F(CharsetRunTest, ReportIsUtf8AndOpensTheContainerAgain) {
  const std::string in = std::string(report_utf8) + ".txt";
  write_file(in, plain_);
  write_encode_cfg("in.cfg", in, std::string(report_utf8) + ".orv");
  ASSERT_EQ(run({"e", "/i", "in.cfg", "/r", "rep.cfg"}), 0) << screen.row_text(1);
  std::string report = read_file("rep.cfg");
  for (const std::string& line :
       {cfg_line("FILE_DECODE", in), cfg_line("FILE_ENCODE", std::string(report_utf8) + ".orv"),
        cfg_line("LOGIN", login_utf8), cfg_line("DESCRIPTION", description_utf8)}) {
    EXPECT_TRUE(contains(report, line)) << line << " in " << report;
  }

  // With the original gone, the text read back below can only have come from the decode.
  fs::remove(in);
  // Only the password is added to the report; the login, the code and both file names are taken
  // from it as written.
  write_file("rep.cfg", report + cfg_line("PASSWORD", password_utf8));
  ASSERT_EQ(run({"d", "/i", "rep.cfg", "/r", "dec.cfg"}), 0) << screen.row_text(1);
  EXPECT_EQ(read_file(in), plain_);
  EXPECT_TRUE(contains(read_file("dec.cfg"), cfg_line("DESCRIPTION", description_utf8)));
}

TEST_F(CharsetRunTest, ContainerWithCodePage866NameDecodesToTheUtf8Name) {
  // A container whose stored name is code page 866 bytes: the file's own name, stored as is.
  const std::string dos_name = std::string(report_cp866) + ".txt";
  write_file(dos_name, plain_);
  // Under --charset=cp866 nothing is converted on the way in, so the password and the description
  // are written here in the bytes the container is to be made with.
  write_file("dos.cfg", cfg_line("LOGIN", "ivan") + cfg_line("PASSWORD", password_cp866) +
                            cfg_line("FILE_DECODE", dos_name) + cfg_line("FILE_ENCODE", "dos.orv") +
                            cfg_line("DESCRIPTION", description_cp866));
  ASSERT_EQ(run({"--charset=cp866", "e", "/i", "dos.cfg", "/r", "dos.rep"}), 0)
      << screen.row_text(1);
  ASSERT_EQ(stored_in("dos.orv"), (Stored{dos_name, description_cp866}));
  // Removed so that the check further down, that no file of this name exists, shows that the
  // decode did not write one.
  fs::remove(dos_name);

  // There is no FILE_DECODE line, so the output takes the name stored in the container. The
  // password is now in UTF-8 and has to convert to the same bytes the container was made with. The
  // first run's --charset does not carry over, since each run sets the charset from its own
  // arguments.
  write_file("dec.cfg", cfg_line("LOGIN", "ivan") + cfg_line("PASSWORD", password_utf8) +
                            cfg_line("VLSI", cfg_value(read_file("dos.rep"), "VLSI")) +
                            cfg_line("FILE_ENCODE", "dos.orv"));
  ASSERT_EQ(run({"d", "/i", "dec.cfg", "/s", "dec.log"}), 0) << screen.row_text(1);
  const std::string utf8_name = std::string(report_utf8) + ".txt";
  EXPECT_EQ(read_file(utf8_name), plain_);
  EXPECT_FALSE(fs::exists(dos_name));
  // The file was created under its UTF-8 name, yet the screen shows the code page 866 bytes: the
  // two forms of one name are used side by side.
  EXPECT_GT(find_row("Decoding file `dos.orv` to `" + dos_name + "`"), 0);
  EXPECT_EQ(box("FILE_DECODE: "), dos_name);
  EXPECT_EQ(box("DESCRIPTION: "), description_cp866);
  const std::string log = read_file("dec.log");
  EXPECT_TRUE(contains(log, " --> FILE_OUT:      " + utf8_name + "\r\n")) << log;

  // A test run writes no decoded file, but its report must give the stored name and description in
  // UTF-8 all the same.
  ASSERT_EQ(run({"t", "/i", "dec.cfg", "/r", "test.rep"}), 0) << screen.row_text(1);
  EXPECT_TRUE(contains(read_file("test.rep"), cfg_line("FILE_DECODE", utf8_name)));
  EXPECT_TRUE(contains(read_file("test.rep"), cfg_line("DESCRIPTION", description_utf8)));

  ASSERT_EQ(run({"i", "dos.orv"}), 0);
  EXPECT_EQ(box("FILE_DECODE: "), dos_name);
  EXPECT_EQ(box("DESCRIPTION: "), description_cp866);
}

// Bytes that are not UTF-8 must not be converted, replaced or refused: the same bytes have to name
// the file on disk, go into the container and appear on the screen. 0xFF never occurs in UTF-8,
// and 0xAE cannot start a character.
TEST_F(CharsetRunTest, NameNotInUtf8PassesUnchanged) {
  const std::string raw = "\xae\xe2\xff.txt";  // not UTF-8: left by an older tool
  write_file(raw, plain_);
  const std::string container = "\xae\xe2\xff.orv";
  const std::string credentials = cfg_line("LOGIN", "ivan") + cfg_line("PASSWORD", "secret1");
  write_file("in.cfg",
             credentials + cfg_line("FILE_DECODE", raw) + cfg_line("FILE_ENCODE", container));
  ASSERT_EQ(run({"e", "/i", "in.cfg"}), 0) << screen.row_text(1);
  ASSERT_TRUE(fs::exists(container));
  EXPECT_EQ(stored_in(container).name, raw);
  EXPECT_GT(find_row("Encoding file `" + raw + "` to `" + container + "`"), 0);

  // This encode made no report, so the code is read from the screen. The arguments are evaluated
  // before the decode starts, while the encode's screen is still there.
  write_file("in.cfg", credentials + cfg_line("VLSI", code_shown()) +
                           cfg_line("FILE_ENCODE", container) +
                           cfg_line("FILE_DECODE", "\xff.out"));
  ASSERT_EQ(run({"d", "/i", "in.cfg"}), 0) << screen.row_text(1);
  EXPECT_EQ(read_file("\xff.out"), plain_);
}

// A character without a code page 866 form costs only its place in the stored name: each becomes
// one underscore, so two characters of six bytes give "__". The real names still open and create
// the files on disk.
TEST_F(CharsetRunTest, CharactersCodePage866LacksBecomeUnderscoresInTheStoredName) {
  const std::string in = std::string(chinese) + ".txt";
  write_file(in, plain_);
  write_encode_cfg("in.cfg", in, std::string(chinese) + ".orv");
  ASSERT_EQ(run({"e", "/i", "in.cfg", "/s", "run.log", "/r", "rep.cfg"}), 0) << screen.row_text(1);
  const std::string container = std::string(chinese) + ".orv";
  ASSERT_TRUE(fs::exists(container));  // written under its real name
  EXPECT_EQ(stored_in(container).name, "__.txt");
  EXPECT_GT(find_row("Encoding file `__.txt` to `__.orv`"), 0);
  // The log line follows the stored name here, underscores included, although it is otherwise
  // written in UTF-8.
  EXPECT_TRUE(contains(read_file("run.log"), " --> FILE_IN:      __.txt\r\n"));

  std::string report = read_file("rep.cfg");
  // The report keeps the real name of the container, because a later run has to find the file by
  // it.
  EXPECT_TRUE(contains(report, cfg_line("FILE_ENCODE", container))) << report;
  fs::remove(in);
  // Built from single values and not from the whole report, so that no FILE_DECODE line is given
  // and the stored name decides the output.
  write_file("dec.cfg", cfg_line("LOGIN", login_utf8) + cfg_line("PASSWORD", password_utf8) +
                            cfg_line("VLSI", cfg_value(report, "VLSI")) +
                            cfg_line("FILE_ENCODE", container));
  ASSERT_EQ(run({"d", "/i", "dec.cfg", "/q"}), 0) << screen.row_text(1);
  // The container holds only the underscores, so the original name cannot come back from it.
  EXPECT_EQ(read_file("__.txt"), plain_);
}

TEST_F(CharsetRunTest, NamesAtThePromptsAreEditedAsShownAndKeptAsGiven) {
  // A name typed at the prompt, in code page 866 keys, opens the file of its UTF-8 name.
  const std::string in = std::string(report_utf8) + ".txt";
  write_file(in, plain_);
  ScriptedKeys typed;
  typed.text(std::string(report_cp866) + ".txt").enter().enter();  // the offered output
  // The answers in order: an empty code, the login, the password and an empty description.
  typed.enter().text("ivan").enter().text("secret1").enter().enter();
  ASSERT_EQ(run({"e"}, typed), 0) << screen.row_text(1);
  EXPECT_TRUE(fs::exists(std::string(report_utf8) + ".orv"));

  // An offered name that the screen cannot show whole stays the real name when kept.
  const std::string chinese_in = std::string(chinese) + ".txt";
  write_file(chinese_in, plain_);
  ScriptedKeys kept;
  // The input is on the command line, so the first Enter already answers the question for the
  // output and keeps the offered name; the second leaves the code empty.
  kept.enter().enter().text("ivan").enter().text("secret1").enter().enter();
  testing::WatchingKeys watching(screen, kept);
  ASSERT_EQ(run_with({"e", chinese_in}, watching), 0) << screen.row_text(1);
  ASSERT_FALSE(watching.seen.empty());
  // The editor shows underscores for the two characters, and the checks below prove that keeping
  // the offer uses the name behind them, not the text on the screen.
  EXPECT_EQ(watching.seen[0].row_text(1), "Enter FileOUT:  __.orv");
  EXPECT_TRUE(fs::exists(std::string(chinese) + ".orv"));
  EXPECT_FALSE(fs::exists("__.orv"));
}

// A name may lose characters, but a credential, a code or a description may not: an altered one
// would no longer be what the user gave. Each case spoils one value and expects the message to
// name that value.
TEST_F(CharsetRunTest, TextsCodePage866LacksEndTheRunNamingTheValue) {
  write_file("notes.txt", plain_);
  // Seven characters in all, so a password made of it passes the five-character minimum and can
  // only be refused for its characters.
  const std::string bad = std::string(chinese) + "abcde";
  struct Case {
    std::string action, name;
  };
  const Case cases[] = {{"e", "PASSWORD"}, {"e", "LOGIN"},    {"e", "DESCRIPTION"},
                        {"e", "VLSI"},     {"d", "PASSWORD"}, {"t", "LOGIN"}};
  for (const Case& c : cases) {
    std::string cfg;
    for (const char* name : {"LOGIN", "PASSWORD", "DESCRIPTION", "VLSI"}) {
      const bool vlsi = std::string(name) == "VLSI";
      // The value under test gets the bad text, an untested VLSI stays empty, and the others get a
      // plain value that raises no error of its own.
      cfg += cfg_line(name, name == c.name ? bad : vlsi ? std::string() : std::string("value1"));
    }
    write_file("in.cfg",
               cfg + cfg_line("FILE_DECODE", "notes.txt") + cfg_line("FILE_ENCODE", "notes.orv"));
    // No run here makes notes.orv, so for "d" and "t" the container is missing as well. The value
    // must be refused before that is noticed, or the status and message would be those of a
    // missing file.
    EXPECT_EQ(run({c.action, "/i", "in.cfg", "/s", "run.log"}), 64) << c.name;
    const std::string message =
        "Orvantis aborted. " + c.name + " ERROR (a character not in code page 866)";
    expect_alone(message);
    EXPECT_TRUE(contains(read_file("run.log"), message + "\r\n")) << c.name;
    EXPECT_FALSE(fs::exists("notes.orv")) << c.name;
  }
}

TEST_F(CharsetRunTest, StoredNameAndCredentialsFileComeInLikeTheRest) {
  write_file("notes.txt", plain_);
  write_file("key.cfg", cfg_line("LOGIN", login_utf8) + cfg_line("PASSWORD", password_utf8) +
                            cfg_line("DESCRIPTION", description_utf8));
  ASSERT_EQ(run({"e", "notes.txt", "a.orv", "--credentials", "key.cfg", "--name",
                 std::string(report_utf8) + ".txt", "/q"}),
            0)
      << screen.row_text(1);
  EXPECT_EQ(stored_in("a.orv"), (Stored{std::string(report_cp866) + ".txt", description_cp866}));

  // The limit counts the stored bytes: 200 Cyrillic letters are 400 UTF-8 bytes.
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "ж";
  EXPECT_EQ(run({"e", "notes.txt", "b.orv", "--credentials", "key.cfg", "--name", long_name, "/q"}),
            0)
      << screen.row_text(1);
  // In code page 866 the letter is the single byte 0xA6, so the stored name is 200 bytes long.
  EXPECT_EQ(stored_in("b.orv").name, std::string(200, '\xa6'));

  write_file("key.cfg",
             cfg_line("LOGIN", "ivan") + cfg_line("PASSWORD", std::string(chinese) + "abcde"));
  EXPECT_EQ(run({"e", "notes.txt", "c.orv", "--credentials", "key.cfg"}), 64);
  expect_alone("Orvantis aborted. PASSWORD ERROR (a character not in code page 866)");
  EXPECT_FALSE(fs::exists("c.orv"));
}

// Checks both directions: a container made with typed credentials opens with those from a file,
// and one made from a file opens with typed ones. Both ways in must therefore lead to the same
// password bytes.
TEST_F(CharsetRunTest, TypedPasswordAndFilePasswordAreTheSame) {
  write_file("notes.txt", plain_);
  // Keys arrive as the terminal layer gives them: code page 866 bytes. The code is left
  // empty, then the login, the password and the description.
  ScriptedKeys typed;
  typed.enter().text(login_cp866).enter().text(password_cp866).enter().text("typed").enter();
  ASSERT_EQ(run({"e", "notes.txt", "notes.orv"}, typed), 0) << screen.row_text(1);
  const std::string code = code_shown();
  // Fatal, because the code goes straight into the next input file, and a wrong reading of the
  // screen would otherwise look like a refused password.
  ASSERT_EQ(code.size(), 32u);

  write_file("dec.cfg", cfg_line("VLSI", code) + cfg_line("LOGIN", login_utf8) +
                            cfg_line("PASSWORD", password_utf8) +
                            cfg_line("FILE_ENCODE", "notes.orv"));
  EXPECT_EQ(run({"t", "/i", "dec.cfg"}), 0) << screen.row_text(1);

  write_encode_cfg("enc.cfg", "notes.txt", "second.orv");
  ASSERT_EQ(run({"e", "/i", "enc.cfg", "/q", "/r", "rep.cfg"}), 0) << screen.row_text(1);
  ScriptedKeys answers;
  // A test run asks for the code, the login and the password, in that order; unlike an encode it
  // wants no description.
  answers.text(cfg_value(read_file("rep.cfg"), "VLSI"))
      .enter()
      .text(login_cp866)
      .enter()
      .text(password_cp866)
      .enter();
  EXPECT_EQ(run({"t", "second.orv"}, answers), 0) << screen.row_text(1);
}

// Tries both sides of the limit: four letters are refused and five accepted. In UTF-8 four letters
// are eight bytes, so a count of those bytes would let the short one through.
TEST_F(CharsetRunTest, PasswordLengthCountsCharacters) {
  write_file("notes.txt", plain_);
  ScriptedKeys short_one;
  short_one.enter().text(login_cp866).enter().text("\xaf\xa0\xe0\xae").enter();  // "паро": four
                                                                                 // letters
  EXPECT_EQ(run({"e", "notes.txt", "notes.orv"}, short_one), 64);
  expect_alone("Orvantis aborted. PASSWORD ERROR (5 and more characters)");
  ScriptedKeys five;
  // The last Enter leaves the description empty. The script of the short password has no such key,
  // since that run ends at the password.
  five.enter().text(login_cp866).enter().text("\xaf\xa0\xe0\xae\xab").enter().enter();  // "парол":
                                                                                        // five
  EXPECT_EQ(run({"e", "notes.txt", "notes.orv"}, five), 0) << screen.row_text(1);
}

TEST_F(CharsetRunTest, Cp866PassesEveryByteUnchanged) {
  const std::string in = std::string(report_utf8) + ".txt";  // bytes, whatever they spell
  write_file(in, plain_);
  // The Chinese characters in the password would end a UTF-8 run with an error; under cp866 they
  // are only bytes and pass.
  write_encode_cfg("in.cfg", in, "raw.orv", std::string(password_utf8) + chinese);
  ASSERT_EQ(run({"--charset=cp866", "e", "/i", "in.cfg", "/s", "run.log", "/r", "rep.cfg"}), 0)
      << screen.row_text(1);
  // The container holds the UTF-8 bytes themselves, which shows that nothing was converted on the
  // way in.
  EXPECT_EQ(stored_in("raw.orv"), (Stored{in, description_utf8}));
  const std::string log = read_file("run.log");
  EXPECT_TRUE(contains(log, " --> FILE_IN:      " + in + "\r\n")) << log;
  EXPECT_TRUE(contains(read_file("rep.cfg"), cfg_line("DESCRIPTION", description_utf8)));

  // The password's bytes are the key: the same bytes open it, their code page 866 form not.
  const std::string report = read_file("rep.cfg");
  write_file("dec.cfg", report + cfg_line("PASSWORD", std::string(password_utf8) + chinese));
  EXPECT_EQ(run({"--charset=cp866", "t", "/i", "dec.cfg"}), 0) << screen.row_text(1);
  // The Chinese part is left out because a run in UTF-8 would end on it with status 64. Without it
  // the password converts, is tried against the container and is denied with status 4.
  write_file("dec.cfg", report + cfg_line("PASSWORD", password_utf8));
  EXPECT_EQ(run({"t", "/i", "dec.cfg"}), 4);
}

// ASCII characters have the same bytes in UTF-8 and in code page 866, so the choice of charset
// must not change the container, the log or the report.
TEST_F(CharsetRunTest, AsciiRunsGiveTheSameBytesInBothForms) {
  write_file("notes.txt", plain_);
  write_file("in.cfg", cfg_line("LOGIN", "Alice") + cfg_line("PASSWORD", "Secret1") +
                           cfg_line("DESCRIPTION", "weekly notes") +
                           cfg_line("FILE_DECODE", "notes.txt") +
                           cfg_line("FILE_ENCODE", "notes.orv"));
  std::vector<std::string> made;
  for (const char* charset : {"--charset=utf-8", "--charset=cp866"}) {
    // Both runs must draw the same random numbers, or the containers would differ for a reason
    // that has nothing to do with the charset.
    random = ScriptedRandom({0.25, 0.5, 0.75});
    // The second run finds notes.orv already there, and --force lets it replace the file without
    // asking.
    ASSERT_EQ(run({charset, "e", "/i", "in.cfg", "/s", "run.log", "/r", "rep.cfg", "--force"}), 0);
    made.push_back(read_file("notes.orv") + read_file("run.log") + read_file("rep.cfg"));
  }
  EXPECT_EQ(made[0], made[1]);
}

}  // namespace
}  // namespace orv
