#include "cli/long_options.h"

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/args.h"
#include "cli/driver_args.h"
#include "params/named_parameters.h"
#include "text/product.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr std::string_view end_of_options = "--";
constexpr std::string_view option_prefix = "--";
constexpr std::string_view switch_on = "On";
constexpr std::string_view text_type = "s";
constexpr std::string_view see_help = " (see orv --help)";
constexpr std::string_view program_name = "orv";
// Stands, with the name's number, in the tail for a name that holds blanks or is a path:
// one word of the grammar, no key.
constexpr char spaced_mark = '\x1f';
// The keys that take a value, written alone as a word of their own ("/s") or at the end
// of one ("/q/s"): a path right after it is the key's value.
constexpr std::string_view valued_keys = "sri";
constexpr std::string_view command_letters = "edit";
constexpr std::string_view one_run = "a run takes one input and one output; `--each` takes many";

enum class Kind { file, setting, flag, toggle, charset, help, version };

struct OptionSpec {
  std::string_view name;
  Kind kind;
  std::string_view entry;                       // the record name of its key; "" when it sets none
  std::string LongOptions::*setting = nullptr;  // Kind::setting: the value's place
  bool LongOptions::*toggle = nullptr;  // Kind::toggle (or a flag's too): the switch it turns on
};

constexpr OptionSpec option_specs[] = {
    {"--log", Kind::file, "key_s"},
    {"--report", Kind::file, "key_r"},
    {"--input-data", Kind::file, "key_i"},
    {"--credentials", Kind::setting, "", &LongOptions::credentials},
    {"--name", Kind::setting, "", &LongOptions::stored_name},
    {"--salvage-map", Kind::setting, "", &LongOptions::salvage_map},
    {"--quiet", Kind::flag, "key_q", nullptr, &LongOptions::quiet},
    {"--base-dir", Kind::flag, "key_b"},
    {"--keep-code", Kind::flag, "key_v"},
    {"--charset", Kind::charset, ""},
    {"--force", Kind::toggle, "", nullptr, &LongOptions::force},
    {"--salvage", Kind::toggle, "", nullptr, &LongOptions::salvage},
    {"--each", Kind::toggle, "", nullptr, &LongOptions::each},
    {"--help", Kind::help, ""},
    {"--version", Kind::version, ""},
};

// The letters of the short options and the long ones they stand for.
struct ShortOption {
  char letter;
  std::string_view name;
};

constexpr ShortOption short_options[] = {
    {'h', "--help"}, {'V', "--version"}, {'f', "--force"}, {'q', "--quiet"}, {'m', "--each"},
};

// "-" alone is standard input or output; every other word beginning with "-" is an
// option, long ("--log") or short ("-f", or several letters at once: "-fq").
bool is_option_word(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

bool is_command_letter(std::string_view word) {
  return word.size() == 1 && command_letters.find(lcase_char(word[0])) != std::string_view::npos;
}

const ShortOption* find_short(char letter) {
  for (const ShortOption& option : short_options) {
    if (option.letter == letter) return &option;
  }
  return nullptr;
}

const OptionSpec* find_spec(std::string_view name) {
  for (const OptionSpec& spec : option_specs) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

std::string usage_error(std::string_view text) {
  return std::string(program_name) + ": " + std::string(text) + std::string(see_help);
}

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

std::string spaced_marker(std::size_t index) {
  return spaced_mark + std::to_string(index) + spaced_mark;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool names_entry(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// An absolute path the key grammar would cut at its slashes: the text before its last
// "/" is an existing directory other than the root, or the word names something that
// exists. "/q", "/s/q" and "/slog.txt/r" stay keys, as no such directory is there.
bool names_path(const std::string& word) {
  if (!word.starts_with('/')) return false;
  std::string directory = word.substr(0, word.find_last_of('/'));
  while (directory.ends_with('/')) directory.pop_back();
  if (!directory.empty() && is_directory(directory)) return true;
  return word.find_first_not_of('/') != std::string::npos && names_entry(word);
}

// A word that ends with a key taking a value and given none: "/s", "/Q/r".
bool ends_with_valued_key(std::string_view word) {
  if (word.size() < 2 || word[word.size() - 2] != '/') return false;
  return valued_keys.find(lcase_char(word.back())) != std::string_view::npos;
}

std::string one_file_too_many(std::string_view word) {
  return std::string(program_name) + ": `" + std::string(word) +
         "` is one file too many: " + std::string(one_run);
}

// A name the shell delimited that the blank-separated tail would split: it holds a blank
// or a tab, something else besides, and is no key (no leading "/").
bool is_spaced_name(std::string_view word) {
  return word.find_first_of(word_separators) != std::string_view::npos &&
         word.find_first_not_of(word_separators) != std::string_view::npos &&
         !word.starts_with('/');
}

bool in_file_slot(const std::string& record, const std::string& marker) {
  return parameter_value(record, "FILE_IN") == marker ||
         parameter_value(record, "FILE_OUT") == marker;
}

// Walks the arguments once, left to right.
class Scanner {
 public:
  explicit Scanner(const std::vector<std::string>& args) : args_(args) {}

  LongOptions run() {
    std::vector<std::string> rest;
    while (next_ < args_.size() && out_.action == LongAction::run) {
      const std::string& word = args_[next_++];
      if (word == end_of_options) {
        out_.files.assign(args_.begin() + static_cast<std::ptrdiff_t>(next_), args_.end());
        break;
      }
      if (is_option_word(word)) {
        option(word);
      } else {
        rest.push_back(word);
      }
    }
    if (out_.action == LongAction::run && out_.each) {
      out_.tail = command_tail(take_each_files(rest));
    } else if (out_.action == LongAction::run) {
      const std::vector<std::string> words = place_file_words(rest);
      if (out_.action == LongAction::run) {
        out_.tail = command_tail(words);
        refuse_file_lists();
      }
    }
    return out_;
  }

 private:
  void option(std::string_view word) {
    if (!word.starts_with(option_prefix)) return short_option(word);
    const auto eq = word.find('=');
    const std::string_view name = word.substr(0, eq);
    const OptionSpec* spec = find_spec(name);
    if (spec == nullptr) return fail(usage_error("unknown option " + quoted(word)));
    const bool valued =
        spec->kind == Kind::file || spec->kind == Kind::setting || spec->kind == Kind::charset;
    if (eq != std::string_view::npos && !valued) {
      return fail(usage_error("option " + quoted(name) + " takes no value"));
    }
    switch (spec->kind) {
      case Kind::help:
        out_.action = LongAction::help;
        break;
      case Kind::version:
        out_.action = LongAction::version;
        break;
      case Kind::flag:
        out_.entries.push_back({std::string(spec->entry), std::string(switch_on)});
        if (spec->toggle != nullptr) out_.*spec->toggle = true;
        break;
      case Kind::charset:
        charset_option(eq == std::string_view::npos
                           ? next_value()
                           : std::optional(std::string(word.substr(eq + 1))));
        break;
      case Kind::toggle:
        out_.*spec->toggle = true;
        break;
      case Kind::file:
      case Kind::setting:
        file_option(*spec, eq == std::string_view::npos
                               ? next_value()
                               : std::optional(std::string(word.substr(eq + 1))));
    }
  }

  // Each letter in turn, as its long option would be, up to the first that ends the pass.
  void short_option(std::string_view word) {
    for (const char letter : word.substr(1)) {
      const ShortOption* short_spec = find_short(letter);
      if (short_spec == nullptr) {
        return fail(std::string(program_name) + ": unknown option " + quoted(word) +
                    "; a file of that name goes after -- or as ./" + std::string(word) +
                    std::string(see_help));
      }
      option(short_spec->name);
      if (out_.action != LongAction::run) return;
    }
  }

  void charset_option(const std::optional<std::string>& value) {
    const std::optional<Charset> charset = value ? charset_named(*value) : std::nullopt;
    if (!charset) {
      return fail(usage_error("option '--charset' takes utf-8 or cp866" +
                              (value ? ", not " + quoted(*value) : std::string())));
    }
    out_.charset = *charset;
  }

  // The argument after the option, unless it is missing or is itself an option.
  std::optional<std::string> next_value() {
    if (next_ >= args_.size() || is_option_word(args_[next_])) return std::nullopt;
    return args_[next_++];
  }

  void file_option(const OptionSpec& spec, const std::optional<std::string>& value) {
    if (!value || value->empty()) {
      const bool file = spec.setting != &LongOptions::stored_name;
      return fail(usage_error("option " + quoted(spec.name) +
                              (file ? " needs a file name" : " needs a name")));
    }
    if (spec.setting != nullptr) {
      out_.*spec.setting = *value;
      return;
    }
    out_.entries.push_back({std::string(spec.entry), *value});
  }

  // Each spaced name, and each path, takes the file slot a one-word name would take
  // where it stands (a marker holds its place in the tail); a path right after a key
  // that takes a value is that value. Where the grammar would read it as key text, a
  // spaced name fills the next free slot after parsing, as a name after "--" does, and
  // a path ends the run: it names one file too many.
  std::vector<std::string> place_file_words(const std::vector<std::string>& rest) {
    std::vector<std::string> kept;
    std::vector<std::string> unplaced;
    for (const std::string& word : rest) {
      const bool path = names_path(word);
      if (!path && !is_spaced_name(word)) {
        kept.push_back(word);
        continue;
      }
      const bool key_value = path && !kept.empty() && ends_with_valued_key(kept.back());
      const std::string marker = spaced_marker(out_.spaced.size());
      kept.push_back(marker);
      if (in_file_slot(getargs(command_tail(kept)), marker) || key_value) {
        out_.spaced.push_back(word);
      } else if (path) {
        fail(one_file_too_many(word));
        return {};
      } else {
        kept.pop_back();
        unplaced.push_back(word);
      }
    }
    out_.files.insert(out_.files.begin(), unplaced.begin(), unplaced.end());
    return kept;
  }

  // A word the grammar reads as key text where a file name would stand (a third name,
  // as a shell's "*.txt" gives) that names a file: the user meant a list of files.
  void refuse_file_lists() {
    for (const std::string& word : stray_words(out_.tail)) {
      if (names_entry(word)) return fail(one_file_too_many(word));
    }
  }

  // --each: every word is an input file but the command, the keys and a key's value
  // (a path right after a key that takes one); the "--" names follow them. The command
  // and the keys stay for the grammar, a path as a key's value behind its marker.
  std::vector<std::string> take_each_files(const std::vector<std::string>& rest) {
    std::vector<std::string> kept;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const std::string& word = rest[i];
      const bool path = names_path(word);
      const bool after_key = !kept.empty() && ends_with_valued_key(kept.back());
      if (path && after_key) {
        kept.push_back(spaced_marker(out_.spaced.size()));
        out_.spaced.push_back(word);
      } else if ((i == 0 && is_command_letter(word)) || (word.starts_with('/') && !path) ||
                 after_key) {
        kept.push_back(word);
      } else {
        files.push_back(word);
      }
    }
    files.insert(files.end(), out_.files.begin(), out_.files.end());
    out_.files.clear();
    out_.each_files = std::move(files);
    return kept;
  }

  void fail(std::string message) {
    out_.action = LongAction::error;
    out_.message = std::move(message);
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  LongOptions out_;
};

bool store(std::string& command_record, std::string_view name, std::string_view value) {
  return put_parameter(command_record, name, text_type, 0, value);
}

std::string too_long(std::string_view value) {
  return std::string(program_name) + ": a file name of " + std::to_string(value.size()) +
         " bytes is too long";
}

std::string fill_file_slot(std::string& command_record, const std::string& name) {
  for (const std::string_view slot : {"FILE_IN", "FILE_OUT"}) {
    if (!parameter_value(command_record, slot).empty()) continue;
    return store(command_record, slot, name) ? std::string() : too_long(name);
  }
  return usage_error("no free file slot for " + quoted(name) +
                     ": an input and an output file are given already");
}

}  // namespace

LongOptions parse_long_options(const std::vector<std::string>& args) { return Scanner(args).run(); }

std::string apply_long_options(const LongOptions& options, std::string& command_record) {
  for (std::size_t i = 0; i < options.spaced.size(); ++i) {
    const std::string marker = spaced_marker(i);
    const std::string& name = options.spaced[i];
    for (const std::string_view slot : {"FILE_IN", "FILE_OUT"}) {
      if (parameter_value(command_record, slot) != marker) continue;
      if (!store(command_record, slot, name)) return too_long(name);
    }
    for (const std::string_view key : {"key_s", "key_r", "key_i"}) {
      std::string value = parameter_value(command_record, key);
      const auto at = value.find(marker);
      if (at == std::string::npos) continue;
      value.replace(at, marker.size(), name);
      if (!store(command_record, key, value)) return too_long(value);
    }
  }
  for (const LongEntry& entry : options.entries) {
    if (!store(command_record, entry.name, entry.value)) return too_long(entry.value);
  }
  for (const std::string& name : options.files) {
    std::string message = fill_file_slot(command_record, name);
    if (!message.empty()) return message;
  }
  return {};
}

std::vector<std::string> long_option_lines() {
  return {
      "",
      "LONG OPTIONS:",
      "  --log FILE          - Create log-file (/S)",
      "  --report FILE       - Create report-file (/R)",
      "  --input-data FILE   - Use input-data file (/I)",
      "  --credentials FILE  - Take VLSI, LOGIN, PASSWORD and DESCRIPTION from FILE",
      "  --name NAME         - Encode: the file name stored in the container",
      "  --quiet, -q         - Nothing shown on success (/Q too); a new code then needs",
      "                        --report",
      "  --base-dir          - Use base directory for log-files (/B)",
      "  --keep-code         - Do not update VLSI (/V)",
      "  --force, -f         - Replace an existing output file without asking",
      "  --charset NAME      - Text outside the container: utf-8 (default) or cp866",
      "  --salvage           - D, T: keep packs that pass their CRC, zero-fill the rest",
      "  --salvage-map FILE  - With --salvage: list the kept and the lost ranges",
      "                        (FILE \"-\": on standard output)",
      "  --each, -m          - Every file named is an input: FILE.orv beside each (E),",
      "                        the stored name beside each (D); one set of credentials",
      "  --help, -h          - This screen",
      "  --version, -V       - Show the version",
      "  --                  - Every later argument is a file name",
      "  A file name \"-\" is standard input (file_in) or standard output (file_out).",
  };
}

std::vector<std::string> version_lines() {
  return {std::string(product_banner),
          std::string(program_name) + " " + std::string(product_version)};
}

}  // namespace orv
