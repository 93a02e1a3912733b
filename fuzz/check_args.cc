// The command-line grammar on arbitrary tails, against a plain model of the grammar:
// command letter first, then up to two file names, then the key text cut at "/".
#include <string>
#include <utility>
#include <vector>

#include "cli/args.h"
#include "fuzz_checks.h"
#include "params/datagram.h"
#include "params/named_parameters.h"
#include "params/ssi.h"
#include "text/text.h"

namespace orv::fuzz {
namespace {

constexpr std::size_t max_key_items = 32;
constexpr std::size_t positional_words = 3;

struct Model {
  std::string command, file_in, file_out;
  std::vector<std::pair<char, std::string>> keys;  // letter (lower case), value
};

std::vector<std::string> cut(std::string_view s, std::string_view separators) {
  std::vector<std::string> out;
  std::string word;
  for (const char c : s) {
    if (separators.find(c) == std::string_view::npos) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

void add_key(Model& m, char letter, std::string value) {
  for (auto& [l, v] : m.keys) {
    if (l == letter) {
      v = std::move(value);
      return;
    }
  }
  m.keys.emplace_back(letter, std::move(value));
}

bool is_command(const std::string& word) {
  return word.size() == 1 &&
         std::string_view("edit").find(lcase_char(word[0])) != std::string_view::npos;
}

Model model_of(std::string_view tail) {
  Model m;
  std::string keytext;
  bool keys = false;
  int files = 0;
  const std::vector<std::string> words = cut(tail, " \t");
  for (std::size_t n = 0; n < words.size(); ++n) {
    const std::string& w = words[n];
    if (keys || n >= positional_words || w.front() == '/') {
      keytext += w;
      keys = true;
    } else if (n == 0 && is_command(w)) {
      m.command = lcase(w);
    } else if (files++ == 0) {
      m.file_in = w;
    } else {
      m.file_out = w;
      keys = true;
    }
  }
  const std::vector<std::string> items = cut(keytext, "/");
  for (std::size_t i = 0; i < items.size() && i < max_key_items; ++i) {
    add_key(m, lcase_char(items[i][0]), items[i].size() == 1 ? "On" : items[i].substr(1));
  }
  return m;
}

// A key letter that a datagram's name can carry: "=" and ":" end the name, and blanks
// are dropped from it, so such keys cannot be looked up (the driver reads none of them).
bool nameable(char letter) { return letter != '=' && letter != ':' && letter != ' '; }

std::string compare(std::string_view what, const std::string& got, const std::string& want) {
  if (got == want) return {};
  return std::string(what) + ": got \"" + got + "\", expected \"" + want + "\"";
}

// Keys whose letter a name cannot carry are stored but never found; the rest must be
// exactly the model's, in the order of their first appearance.
std::string compare_keys(const std::string& rec, const Model& m) {
  std::vector<std::pair<char, std::string>> want;
  for (const auto& k : m.keys) {
    if (nameable(k.first)) want.push_back(k);
  }
  std::vector<std::string> names;
  for (const SsiElement& e : ssi_elements(rec)) {
    std::string name, type, value;
    datagram_split(e.value, name, type, value);
    if (name.size() == 5 && name.starts_with("key_")) names.push_back(name);
  }
  if (names.size() != want.size()) {
    return std::to_string(names.size()) + " keys stored, " + std::to_string(want.size()) +
           " expected";
  }
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& [letter, value] = want[i];
    const std::string key = "key_" + std::string(1, letter);
    if (names[i] != key) return "key " + std::to_string(i + 1) + " stored as " + names[i];
    if (std::string fault = compare(key, parameter_value(rec, ucase(key)), value); !fault.empty()) {
      return fault;
    }
  }
  return {};
}

}  // namespace

std::string check_args(std::string_view bytes) {
  bool complete = true;
  const std::string rec = getargs(bytes, complete);
  if (!complete) return {};  // the tail did not fit one record: what was kept is not compared
  const Model m = model_of(bytes);
  for (const std::string& fault :
       {compare("COMMAND", parameter_value(rec, "COMMAND"), m.command),
        compare("FILE_IN", parameter_value(rec, "FILE_IN"), m.file_in),
        compare("FILE_OUT", parameter_value(rec, "FILE_OUT"), m.file_out)}) {
    if (!fault.empty()) return fault;
  }
  return compare_keys(rec, m);
}

}  // namespace orv::fuzz
