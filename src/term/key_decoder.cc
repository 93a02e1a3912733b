#include "term/key_decoder.h"

#include "term/keys.h"
#include "text/charset.h"
#include "text/cp866.h"

namespace orv {
namespace {

constexpr char esc = 0x1b;
constexpr unsigned char del_byte = 127;
constexpr std::size_t max_sequence = 32;

DecodedKey make_key(std::string key, std::size_t used) {
  return {DecodedKey::Status::key, std::move(key), used};
}
DecodedKey skip(std::size_t used) { return {DecodedKey::Status::skip, "", used}; }
DecodedKey need_more() { return {}; }
DecodedKey scan_key(int scan_code, std::size_t used) {
  return scan_code == 0 ? skip(used) : make_key(extended_key(scan_code), used);
}

// Final letters shared by the CSI and SS3 forms (ESC [ A, ESC O A, ESC [ 1;5 A ...).
int scan_for_letter(char final) {
  switch (final) {
    case 'A':
      return scan::up;
    case 'B':
      return scan::down;
    case 'C':
      return scan::right;
    case 'D':
      return scan::left;
    case 'H':
      return scan::home;
    case 'F':
      return scan::end;
    case 'P':
      return scan::f1;
    case 'Q':
      return scan::f1 + 1;
    case 'R':
      return scan::f1 + 2;
    case 'S':
      return scan::f1 + 3;
    default:
      return 0;
  }
}

// ESC [ n ~ forms; n is the first parameter, modifiers after ";" are ignored.
int scan_for_tilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::home;
    case 2:
      return scan::insert;
    case 3:
      return scan::del;
    case 4:
    case 8:
      return scan::end;
    case 5:
      return scan::page_up;
    case 6:
      return scan::page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return scan::f1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return scan::f1 + 5 + (n - 17);
    case 23:
      return scan::f11;
    case 24:
      return scan::f12;
    default:
      return 0;
  }
}

// The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
int scan_for_linux_f(char c) { return c >= 'A' && c <= 'E' ? scan::f1 + (c - 'A') : 0; }

// ESC [ params final, or ESC O params final; `start` is the index after "[" or "O".
DecodedKey decode_sequence(std::string_view b, std::size_t start, bool csi) {
  if (csi && b.size() > start && b[start] == '[') {
    if (b.size() <= start + 1) return need_more();
    return scan_key(scan_for_linux_f(b[start + 1]), start + 2);
  }
  int first = -1;
  bool in_first = true;
  for (std::size_t i = start; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c >= '0' && c <= '9') {
      if (in_first) first = (first < 0 ? 0 : first * 10) + (c - '0');
      if (first > 999) return skip(i + 1);
    } else if (c == ';') {
      in_first = false;
    } else if (c >= 0x20 && c <= 0x3f) {
      // other parameter or intermediate bytes: part of the sequence, no meaning here
    } else if (c >= 0x40 && c <= 0x7e) {
      if (c == '~') return csi ? scan_key(scan_for_tilde(first), i + 1) : skip(i + 1);
      return scan_key(scan_for_letter(static_cast<char>(c)), i + 1);
    } else {
      return skip(i);  // a byte that cannot be in a sequence ends the broken one
    }
    if (i + 1 - start >= max_sequence) return skip(i + 1);
  }
  return need_more();
}

DecodedKey decode_escape(std::string_view b, bool no_more) {
  if (b.size() == 1) return no_more ? make_key(std::string(1, key::escape), 1) : need_more();
  if (b[1] == '[' || b[1] == 'O') {
    DecodedKey d = decode_sequence(b, 2, b[1] == '[');
    if (d.status == DecodedKey::Status::need_more && no_more) return skip(b.size());
    return d;
  }
  return make_key(std::string(1, key::escape), 1);  // Esc, then the next byte on its own
}

constexpr unsigned char tail_mask = 0xC0;
constexpr unsigned char tail_mark = 0x80;

// True when every byte after the first may continue a UTF-8 form.
bool continues(std::string_view b) {
  for (std::size_t i = 1; i < b.size(); ++i) {
    if ((static_cast<unsigned char>(b[i]) & tail_mask) != tail_mark) return false;
  }
  return true;
}

// A UTF-8 encoded character as character_key gives it. A byte that starts no
// well-formed character is dropped.
DecodedKey decode_utf8(std::string_view b, bool no_more) {
  if (b.size() < utf8_length(static_cast<unsigned char>(b[0])) && !no_more && continues(b)) {
    return need_more();
  }
  char32_t cp = 0;
  const std::size_t len = utf8_sequence(b, cp);
  if (len == 0) return skip(1);
  return make_key(character_key(cp), len);
}

}  // namespace

std::string character_key(char32_t code_point) {
  const int byte = cp866_from_unicode(code_point);
  if (byte >= 0) return std::string(1, static_cast<char>(byte));
  std::string key = extended_key(scan::refused);
  append_utf8(key, code_point);
  return key;
}

DecodedKey decode_key(std::string_view bytes, bool no_more) {
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (c == static_cast<unsigned char>(esc)) return decode_escape(bytes, no_more);
  if (c == del_byte || c == static_cast<unsigned char>(key::backspace)) {
    return make_key(std::string(1, key::backspace), 1);
  }
  if (c == '\n') return make_key(std::string(1, key::enter), 1);
  if (c == 0) return skip(1);
  if (c >= 0x80) return decode_utf8(bytes, no_more);
  return make_key(std::string(1, static_cast<char>(c)), 1);
}

}  // namespace orv
