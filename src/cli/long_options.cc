#include "cli/long_options.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "cli/args.h"
#include "cli/driver_args.h"
#include "params/rsp.h"
#include "text/product.h"

namespace orv {
namespace {

constexpr std::string_view end_of_options = "--";
constexpr std::string_view option_prefix = "--";
constexpr std::string_view short_help = "-h";
constexpr std::string_view switch_on = "On";
constexpr std::string_view text_type = "s";
constexpr std::string_view see_help = " (see orv --help)";
constexpr std::string_view program_name = "orv";
// Stands in the tail for a name that holds blanks: one word of the grammar, no key.
constexpr char spaced_mark = '\x1f';

enum class Kind { file, setting, flag, toggle, charset, help, version };

struct OptionSpec {
  std::string_view name;
  Kind kind;
  std::string_view entry;                       // the record name of its key; "" when it sets none
  std::string LongOptions::*setting = nullptr;  // Kind::setting: the value's place
  bool LongOptions::*toggle = nullptr;          // Kind::toggle: the switch it turns on
};

constexpr OptionSpec option_specs[] = {
    {"--log", Kind::file, "key_s"},
    {"--report", Kind::file, "key_r"},
    {"--input-data", Kind::file, "key_i"},
    {"--credentials", Kind::setting, "", &LongOptions::credentials},
    {"--name", Kind::setting, "", &LongOptions::stored_name},
    {"--salvage-map", Kind::setting, "", &LongOptions::salvage_map},
    {"--quiet", Kind::flag, "key_q"},
    {"--base-dir", Kind::flag, "key_b"},
    {"--keep-code", Kind::flag, "key_v"},
    {"--charset", Kind::charset, ""},
    {"--force", Kind::toggle, "", nullptr, &LongOptions::force},
    {"--salvage", Kind::toggle, "", nullptr, &LongOptions::salvage},
    {"--help", Kind::help, ""},
    {"-h", Kind::help, ""},
    {"--version", Kind::version, ""},
};

bool is_option_word(std::string_view word) {
  return word.starts_with(option_prefix) || word == short_help;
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

std::string spaced_marker(std::size_t index) { return spaced_mark + std::to_string(index); }

// A name the shell delimited that the blank-separated tail would split: it holds a blank
// or a tab, something else besides, and is no key (no leading "/").
bool is_spaced_name(std::string_view word) {
  return word.find_first_of(word_separators) != std::string_view::npos &&
         word.find_first_not_of(word_separators) != std::string_view::npos &&
         !word.starts_with('/');
}

bool in_file_slot(const std::string& record, const std::string& marker) {
  return rspget(record, "FILE_IN") == marker || rspget(record, "FILE_OUT") == marker;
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
    if (out_.action == LongAction::run) out_.tail = command_tail(place_spaced_names(rest));
    return out_;
  }

 private:
  void option(std::string_view word) {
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

  // Each spaced name takes the file slot a one-word name would take where it stands
  // (a marker holds its place in the tail); where the grammar would read it as key
  // text, it fills the next free slot after parsing, as a name after "--" does.
  std::vector<std::string> place_spaced_names(const std::vector<std::string>& rest) {
    std::vector<std::string> kept;
    std::vector<std::string> unplaced;
    for (const std::string& word : rest) {
      if (!is_spaced_name(word)) {
        kept.push_back(word);
        continue;
      }
      const std::string marker = spaced_marker(out_.spaced.size());
      kept.push_back(marker);
      if (in_file_slot(getargs(command_tail(kept)), marker)) {
        out_.spaced.push_back(word);
      } else {
        kept.pop_back();
        unplaced.push_back(word);
      }
    }
    out_.files.insert(out_.files.begin(), unplaced.begin(), unplaced.end());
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

bool store(std::string& argstruct, std::string_view name, std::string_view value) {
  return rspput(argstruct, name, text_type, 0, value);
}

std::string too_long(std::string_view value) {
  return std::string(program_name) + ": a file name of " + std::to_string(value.size()) +
         " bytes is too long";
}

std::string fill_file_slot(std::string& argstruct, const std::string& name) {
  for (const std::string_view slot : {"FILE_IN", "FILE_OUT"}) {
    if (!rspget(argstruct, slot).empty()) continue;
    return store(argstruct, slot, name) ? std::string() : too_long(name);
  }
  return usage_error("no free file slot for " + quoted(name) +
                     ": an input and an output file are given already");
}

}  // namespace

LongOptions parse_long_options(const std::vector<std::string>& args) { return Scanner(args).run(); }

std::string apply_long_options(const LongOptions& options, std::string& argstruct) {
  for (std::size_t i = 0; i < options.spaced.size(); ++i) {
    for (const std::string_view slot : {"FILE_IN", "FILE_OUT"}) {
      if (rspget(argstruct, slot) != spaced_marker(i)) continue;
      if (!store(argstruct, slot, options.spaced[i])) return too_long(options.spaced[i]);
    }
  }
  for (const LongEntry& entry : options.entries) {
    if (!store(argstruct, entry.name, entry.value)) return too_long(entry.value);
  }
  for (const std::string& name : options.files) {
    std::string message = fill_file_slot(argstruct, name);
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
      "  --quiet             - Suppress VLSI code output on screen (/Q)",
      "  --base-dir          - Use base directory for log-files (/B)",
      "  --keep-code         - Do not update VLSI (/V)",
      "  --force             - Replace an existing output file without asking",
      "  --charset NAME      - Text outside the container: utf-8 (default) or cp866",
      "  --salvage           - D, T: keep packs that pass their CRC, zero-fill the rest",
      "  --salvage-map FILE  - With --salvage: list the kept and the lost ranges",
      "  --help, -h          - This screen",
      "  --version           - Show the version",
      "  --                  - Every later argument is a file name",
      "  A file name \"-\" is standard input (file_in) or standard output (file_out).",
  };
}

std::vector<std::string> version_lines() {
  return {std::string(product_banner),
          std::string(program_name) + " " + std::string(product_version)};
}

}  // namespace orv
