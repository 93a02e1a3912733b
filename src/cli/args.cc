/*
 * Turns a command tail into a parameter record in stages: split cuts it into words,
 * read_positional gives each word its place, and read_keys cuts the joined key text at slashes.
 * key_words, stray_words and key_items run the same stages part of the way, so what they report
 * agrees with what getargs reads. Word lists travel between stages as records.
 */
#include "cli/args.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "params/named_parameters.h"
#include "params/ssi.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr std::string_view key_separator = "/";
constexpr std::string_view command_letters = "edit";
constexpr std::string_view key_prefix = "key_";
constexpr std::string_view key_without_value = "On";
constexpr std::string_view text_type = "s";
constexpr std::size_t max_key_items = 32;
constexpr std::int32_t last_positional_word = 3;

enum class Position { start, command, file_in, keys };

struct Positional {
  std::string command, file_in, file_out, keys;
  std::vector<std::string> key_words;  // the words `keys` was joined from
};

// Only the first word can be the command: in `a e` the second word is a file name although it is a
// command letter.
bool is_command_word(std::string_view word, std::int32_t number) {
  return number == 1 && word.size() == 1 &&
         command_letters.find(lcase_char(word[0])) != std::string_view::npos;
}

// front() needs a non-empty word, which split guarantees.
bool starts_keys(std::string_view word) { return word.front() == '/'; }

// Once a word counts as key text, so do all after it. In `e a b c` the fourth word is past the
// last position; in `a b c` the output name has already closed the positions. Key words are joined
// without blanks, so `/s my log.txt` becomes `/smylog.txt`.
Positional read_positional(std::string_view words_rec) {
  Positional out;
  Position state = Position::start;
  std::int32_t number = 0;
  for (const SsiElement& e : ssi_elements(words_rec)) {
    const std::string_view word = e.value;
    ++number;
    if (number > last_positional_word || state == Position::keys || starts_keys(word)) {
      out.keys += word;
      out.key_words.emplace_back(word);
      state = Position::keys;
    } else if (is_command_word(word, number)) {
      out.command = lcase(word);
      state = Position::command;
    } else if (state == Position::file_in) {
      out.file_out = word;
      state = Position::keys;
    } else {
      out.file_in = word;
      state = Position::file_in;
    }
  }
  return out;
}

struct KeyRow {
  std::string name, value;
};

std::vector<std::string> items_of(std::string_view keys, bool& complete) {
  std::vector<std::string> items;
  const std::string rec = split(keys, key_separator, complete);
  for (const SsiElement& e : ssi_elements(rec)) {
    // Items past the limit are dropped without turning `complete` false.
    if (items.size() == max_key_items) break;
    items.emplace_back(e.value);
  }
  return items;
}

std::vector<KeyRow> read_keys(std::string_view keys, bool& complete) {
  std::vector<KeyRow> rows;
  for (const std::string& item : items_of(keys, complete)) {
    // An item `slog.txt` becomes key_s with `log.txt`, and a lone `q` becomes key_q with `On`.
    std::string name = std::string(key_prefix) + lcase_char(item.front());
    rows.push_back(
        {std::move(name), item.size() == 1 ? std::string(key_without_value) : item.substr(1)});
  }
  return rows;
}

}  // namespace

std::string split(std::string_view parameterslist, std::string_view separatorchars) {
  bool complete = true;
  return split(parameterslist, separatorchars, complete);
}

std::string split(std::string_view parameterslist, std::string_view separatorchars,
                  bool& complete) {
  std::string rec;
  std::size_t pos = 0;
  while (pos < parameterslist.size()) {
    const auto start = parameterslist.find_first_not_of(separatorchars, pos);
    if (start == std::string_view::npos) break;
    // The last word has no separator after it; min turns the npos of that search into the end of
    // the text. With no separators at all, the whole text is one word.
    const auto stop =
        std::min(parameterslist.find_first_of(separatorchars, start), parameterslist.size());
    const auto word = parameterslist.substr(start, stop - start);
    if (ssiput(rec, word, "S", 0) != SsiStatus::stored) complete = false;
    pos = stop;
  }
  return rec;
}

std::vector<std::string> key_words(std::string_view tail) {
  return read_positional(split(tail, word_separators)).key_words;
}

std::vector<std::string> stray_words(std::string_view tail) {
  std::vector<std::string> stray;
  for (const std::string& word : key_words(tail)) {
    // A word that starts with a slash is a proper key and ends the search; one with a slash
    // further in is still stray, but the last. `e a b c d/q x` gives `c` and `d/q`.
    if (word.starts_with('/')) break;
    stray.push_back(word);
    if (word.find('/') != std::string::npos) break;
  }
  return stray;
}

std::vector<std::string> key_items(std::string_view keys) {
  bool complete = true;
  return items_of(keys, complete);
}

std::string getargs(std::string_view tail) {
  bool complete = true;
  return getargs(tail, complete);
}

// `complete` is only ever lowered, here and in split, so the caller must pass it in as true.
std::string getargs(std::string_view tail, bool& complete) {
  const Positional p = read_positional(split(tail, word_separators, complete));
  std::string rec;
  // put_parameter stands left of the && so that it runs even after an earlier failure; the other
  // way round, later parameters would be skipped.
  complete = put_parameter(rec, "COMMAND", text_type, 0, p.command) && complete;
  complete = put_parameter(rec, "FILE_IN", text_type, 0, p.file_in) && complete;
  complete = put_parameter(rec, "FILE_OUT", text_type, 0, p.file_out) && complete;
  for (const KeyRow& row : read_keys(p.keys, complete)) {
    complete = put_parameter(rec, row.name, text_type, 0, row.value) && complete;
  }
  return rec;
}

}  // namespace orv
