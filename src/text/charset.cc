/*
 * Converts text between the outside character set and code page 866, steered by one process-wide
 * setting that each conversion consults. The inward conversions share one walk over the bytes and
 * differ in what they do with a character the code page lacks: a login or password text is
 * refused, a file name takes plain letters, the program's own messages take an underscore. The
 * outward conversion goes byte by byte and needs no such choice, since each upper byte has a
 * character. The setting has to be in place before the first conversion, because text already
 * converted is not revisited.
 */
#include "text/charset.h"

#include <atomic>
#include <iterator>

#include "text/cp866.h"
#include "text/secure_clear.h"
#include "text/text.h"

namespace orv {
namespace {

// Relaxed loads and stores are enough because the flag publishes no other data. Each conversion
// reads it once at its start, so a change never splits one text between two character sets.
std::atomic<Charset> outside{Charset::utf8};

constexpr unsigned char ascii_end = 0x80;
constexpr char missing_in_name = '_';

struct Utf8Form {
  unsigned char lead_min, lead_max, lead_bits;
  std::size_t length;
  char32_t lowest;  // smaller values are overlong
};

// The lead ranges do not overlap, so at most one row fits a byte. 0xC0 and 0xC1 are left out
// because they could start only overlong forms, and 0xF5 upward because the result would pass
// U+10FFFF.
constexpr Utf8Form utf8_forms[] = {
    {0xC2, 0xDF, 0x1F, 2, 0x80},
    {0xE0, 0xEF, 0x0F, 3, 0x800},
    {0xF0, 0xF4, 0x07, 4, 0x10000},
};

constexpr unsigned char tail_mask = 0xC0;
constexpr unsigned char tail_mark = 0x80;
constexpr unsigned char tail_bits = 0x3F;
constexpr int tail_shift = 6;
constexpr char32_t surrogate_first = 0xD800;
constexpr char32_t surrogate_last = 0xDFFF;
constexpr char32_t unicode_last = 0x10FFFF;

// Stands in for a character that code page 866 lacks, where the text goes on.
bool underscore(std::string& out, char32_t) {
  out += missing_in_name;
  return true;
}

// The unaccented letters of the Latin-1 and Latin Extended-A letters, from U+00C0 on, for
// names: code page 866 has none of them. "" where there is no letter (the signs of
// multiplication and division).
constexpr char32_t latin_first = 0x00C0;
// An entry's position is its code point less latin_first, so the "" entries must hold their
// places; dropping one would shift every later letter.
constexpr const char* latin_letters_table[] = {
    "A", "A", "A",  "A",  "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",   // U+00C0
    "D", "N", "O",  "O",  "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",  // U+00D0
    "a", "a", "a",  "a",  "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",   // U+00E0
    "d", "n", "o",  "o",  "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",   // U+00F0
    "A", "a", "A",  "a",  "A", "a", "C",  "c", "C", "c", "C", "c", "C", "c", "D",  "d",   // U+0100
    "D", "d", "E",  "e",  "E", "e", "E",  "e", "E", "e", "E", "e", "G", "g", "G",  "g",   // U+0110
    "G", "g", "G",  "g",  "H", "h", "H",  "h", "I", "i", "I", "i", "I", "i", "I",  "i",   // U+0120
    "I", "i", "IJ", "ij", "J", "j", "K",  "k", "k", "L", "l", "L", "l", "L", "l",  "L",   // U+0130
    "l", "L", "l",  "N",  "n", "N", "n",  "N", "n", "n", "N", "n", "O", "o", "O",  "o",   // U+0140
    "O", "o", "OE", "oe", "R", "r", "R",  "r", "R", "r", "S", "s", "S", "s", "S",  "s",   // U+0150
    "S", "s", "T",  "t",  "T", "t", "T",  "t", "U", "u", "U", "u", "U", "u", "U",  "u",   // U+0160
    "U", "u", "U",  "u",  "W", "w", "Y",  "y", "Y", "Z", "z", "Z", "z", "Z", "z",  "s",   // U+0170
};
// One past the last letter covered: 12 rows of 16 entries give 0xC0 + 192 = 0x180.
constexpr char32_t latin_end = latin_first + std::size(latin_letters_table);

// A name's character that code page 866 lacks: its unaccented letters, else "_".
bool plain_letters(std::string& out, char32_t cp) {
  const std::string_view letters = unaccented(cp);
  if (letters.empty()) return underscore(out, cp);
  out += letters;
  return true;
}

bool converting() { return outside.load(std::memory_order_relaxed) == Charset::utf8; }

// Walks `text`, handing each character that code page 866 lacks to `missing`, which
// appends its replacement or returns false to stop.
template <typename Missing>
bool from_outside(std::string_view text, std::string& out, Missing missing) {
  // The output never outgrows the input: a sequence of two or more bytes yields one byte or at
  // most two letters. The buffer is thus not reallocated midway, which leaves text_from_outside a
  // single one to clear.
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    const std::size_t len = utf8_sequence(text, cp);
    // Only one byte is passed on, so a sequence right behind a stray byte is still found: in E2 E5
    // AF 86 the E2 is copied and the other three decode as U+5BC6.
    if (len == 0) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    const int byte = cp866_from_unicode(cp);
    if (byte >= 0) {
      out += static_cast<char>(byte);
    } else if (!missing(out, cp)) {
      return false;
    }
    text.remove_prefix(len);
  }
  return true;
}

}  // namespace

void set_outside_charset(Charset charset) { outside.store(charset, std::memory_order_relaxed); }

Charset outside_charset() { return outside.load(std::memory_order_relaxed); }

std::optional<Charset> charset_named(std::string_view name) {
  const std::string word = lcase(name);
  if (word == "utf-8" || word == "utf8") return Charset::utf8;
  if (word == "cp866") return Charset::cp866;
  return std::nullopt;
}

// `code_point` is written only on success. D0 90 gives 0x10 from the lead, shifted by six bits and
// joined with 0x10 from the tail: 0x410.
std::size_t utf8_sequence(std::string_view s, char32_t& code_point) {
  if (s.empty()) return 0;
  const auto lead = static_cast<unsigned char>(s[0]);
  for (const Utf8Form& form : utf8_forms) {
    if (lead < form.lead_min || lead > form.lead_max) continue;
    if (s.size() < form.length) return 0;
    char32_t cp = lead & form.lead_bits;
    for (std::size_t i = 1; i < form.length; ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      if ((b & tail_mask) != tail_mark) return 0;
      cp = (cp << tail_shift) | (b & tail_bits);
    }
    // The lead ranges alone do not exclude these: E0 80 AF would decode to 0x2F, below 0x800, and
    // F4 90 80 80 to 0x110000.
    if (cp < form.lowest || cp > unicode_last) return 0;
    if (cp >= surrogate_first && cp <= surrogate_last) return 0;
    code_point = cp;
    return form.length;
  }
  return 0;
}

// Judges by the lead byte alone, so utf8_sequence() may still refuse the bytes once they have all
// come.
std::size_t utf8_length(unsigned char lead) {
  for (const Utf8Form& form : utf8_forms) {
    if (lead >= form.lead_min && lead <= form.lead_max) return form.length;
  }
  return 1;
}

std::optional<std::string> text_from_outside(std::string_view text) {
  if (!converting()) return std::string(text);
  std::string out;
  if (!from_outside(text, out, [](std::string&, char32_t) { return false; })) {
    secure_clear(out);  // it may hold the start of a password
    return std::nullopt;
  }
  return out;
}

std::string name_from_outside(std::string_view name) {
  if (!converting()) return std::string(name);
  std::string out;
  // The result can be ignored because plain_letters never stops the walk.
  from_outside(name, out, plain_letters);
  return out;
}

bool name_loses_characters(std::string_view name) {
  if (!converting()) return false;
  std::string out;
  bool lost = false;
  // The callback runs only for characters without a code page 866 byte, so Cyrillic letters do not
  // count as lost. The converted name itself is thrown away.
  from_outside(name, out, [&lost](std::string& o, char32_t cp) {
    lost = true;
    return underscore(o, cp);
  });
  return lost;
}

std::string_view unaccented(char32_t code_point) {
  if (code_point < latin_first || code_point >= latin_end) return {};
  // For U+00E9 the index is 0xE9 - 0xC0 = 41, which holds "e". The view points at a string literal
  // and stays valid for the whole run.
  return latin_letters_table[code_point - latin_first];
}

std::string text_to_outside(std::string_view text) {
  std::string out;
  append_to_outside(out, text);
  return out;
}

void append_to_outside(std::string& out, std::string_view text) {
  if (!converting()) {
    out += text;
    return;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Copied directly, since cp866_to_unicode() would turn control bytes into screen glyphs: a
    // line feed would come out as U+25D9.
    if (byte < ascii_end) {
      out += c;
    } else {
      append_utf8(out, cp866_to_unicode(byte));
    }
  }
}

std::string own_text(std::string_view utf8) {
  // The test is the reverse of the other functions' because these texts start as UTF-8: they need
  // converting only when the outside is code page 866.
  if (converting()) return std::string(utf8);
  std::string out;
  from_outside(utf8, out, underscore);
  return out;
}

}  // namespace orv
