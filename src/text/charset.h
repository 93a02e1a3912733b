// Text at the system's edge. Inside, every text is a code page 866 byte string: the
// stored name and description, the login and password whose bytes give the checksums
// and the key, what the console draws. Outside (arguments, input-data and report files,
// file names, the log) text is UTF-8, unless the run is told the outside is code page
// 866 already, in which case every byte passes unchanged.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

enum class Charset { utf8, cp866 };

// The outside character set of this run (UTF-8 until set otherwise).
void set_outside_charset(Charset charset);
Charset outside_charset();
// "utf-8"/"utf8" or "cp866", in any case; nullopt for any other name.
std::optional<Charset> charset_named(std::string_view name);

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of `s`
// and its code point; 0 when none starts there (ASCII, a stray byte, an overlong or
// cut-off form, a surrogate).
std::size_t utf8_sequence(std::string_view s, char32_t& code_point);
// The length of the UTF-8 form that `lead` starts (1 for a byte that starts none), so a
// reader knows how many bytes to wait for.
std::size_t utf8_length(unsigned char lead);

// An outside text inside: each UTF-8 sequence becomes its code page 866 byte and every
// other byte passes as it is (such bytes are code page 866 already). nullopt when the
// text holds a character that code page 866 lacks.
std::optional<std::string> text_from_outside(std::string_view text);

// An outside file name as it is stored and shown: as text_from_outside, with each
// character that code page 866 lacks as its unaccented letters (unaccented()), or "_"
// where it has none: "café-résumé.txt" is stored as "cafe-resume.txt", "密码.txt" as
// "__.txt".
std::string name_from_outside(std::string_view name);

// True when name_from_outside() changes a character of `name` that code page 866 lacks,
// so that the stored name reads otherwise than the real one.
bool name_loses_characters(std::string_view name);

// The unaccented letters of a Latin-1 or Latin Extended-A letter ("e" for U+00E9 "é",
// "ss" for "ß", "AE" for "Æ"); "" for any other character.
std::string_view unaccented(char32_t code_point);

// A code page 866 text in the outside form: bytes below 128 stay as they are, the upper
// half becomes UTF-8.
std::string text_to_outside(std::string_view text);
// The same, appended to `out` (the log adds every line this way).
void append_to_outside(std::string& out, std::string_view text);

// One of the system's own texts, kept in UTF-8 in the program, in the outside form.
std::string own_text(std::string_view utf8);

}  // namespace orv
