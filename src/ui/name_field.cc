#include "ui/name_field.h"

#include <cstddef>

#include "text/charset.h"
#include "text/cp866.h"
#include "text/shown_text.h"

namespace orv {
namespace {

// How the console draws the character `bytes` starts with (text/shown_text.h): a byte
// that starts no UTF-8 sequence and a character of code page 866 in one column.
struct Kind {
  std::size_t length = 1;
  Glyph glyph = Glyph::narrow;
};

Kind kind_of(std::string_view bytes) {
  char32_t cp = 0;
  const std::size_t length = utf8_sequence(bytes, cp);
  if (length == 0) return {};
  if (cp866_from_unicode(cp) >= 0) return {length, Glyph::narrow};
  return {length, glyph_of(cp)};
}

}  // namespace

NameField::NameField(std::string_view text, int length, int lmax)
    : chars_(split(text)), length_(length), lmax_(lmax) {
  if (size() > lmax_) chars_.resize(static_cast<std::size_t>(lmax_));
}

std::vector<NameField::Character> NameField::split(std::string_view text) {
  std::vector<Character> out;
  while (!text.empty()) {
    const Kind kind = kind_of(text);
    const std::string_view bytes = text.substr(0, kind.length);
    if (kind.glyph == Glyph::combining && !out.empty()) {
      out.back().bytes.append(bytes);
    } else {
      out.push_back(
          {std::string(bytes), kind.glyph == Glyph::wide ? 2 : 1, kind.glyph == Glyph::combining});
    }
    text.remove_prefix(kind.length);
  }
  return out;
}

std::string NameField::text() const {
  std::string out;
  for (const Character& c : chars_) out += c.bytes;
  return out;
}

int NameField::columns_of(int index) const {
  return index > size() ? 1 : chars_[static_cast<std::size_t>(index - 1)].columns;
}

// Character `index` (after the frame) starts in this cell: the text starts in cell 1,
// or, scrolled, in cell 2 after the "<" that stands for the character `frame_`.
int NameField::cell_of(int index) const {
  int cell = frame_ == 1 ? 1 : 2;
  for (int i = frame_ == 1 ? 1 : frame_ + 1; i < index; ++i) cell += columns_of(i);
  return cell;
}

// The cursor is on a character drawn whole, or on the last cell (">" or the blank after
// the text).
bool NameField::cursor_shown() const {
  const int cell = cursor_cell();
  return cell == last_cell() || cell + columns_of(position_) - 1 <= length_ + 1;
}

// Scrolls the least that shows the cursor: left until it is after the "<", right until
// it is on a cell of the field.
void NameField::settle() {
  while (frame_ > 1 && position_ <= frame_) --frame_;
  while (frame_ < position_ - 1 && !cursor_shown()) ++frame_;
}

void NameField::left() {
  if (position_ > 1) {
    --position_;
    settle();
  }
}

void NameField::right() {
  if (position_ <= size()) {
    ++position_;
    settle();
  }
}

void NameField::home() {
  position_ = 1;
  frame_ = 1;
}

void NameField::end() {
  position_ = size() + 1;
  frame_ = 1;
  settle();
}

void NameField::backspace() {
  if (position_ > 1) {
    chars_.erase(chars_.begin() + (position_ - 2));
    --position_;
    settle();
  }
}

void NameField::del() {
  if (position_ <= size()) {
    chars_.erase(chars_.begin() + (position_ - 1));
    settle();
  }
}

bool NameField::type(std::string_view character, bool overwrite) {
  const Kind kind = kind_of(character);
  if (kind.glyph == Glyph::hidden || character.size() != kind.length) return false;
  if (kind.glyph == Glyph::combining) {
    if (position_ == 1) return false;
    chars_[static_cast<std::size_t>(position_ - 2)].bytes.append(character);
    return true;
  }
  const Character typed{std::string(character), kind.glyph == Glyph::wide ? 2 : 1};
  const auto at = [this](int index) { return chars_.begin() + (index - 1); };
  if (size() < lmax_) {
    if (!overwrite) {
      chars_.insert(at(position_), typed);
    } else if (position_ <= size()) {
      *at(position_) = typed;
    } else {
      chars_.push_back(typed);
    }
    ++position_;
    settle();
  } else if (overwrite) {
    // Full text: the cursor after the end replaces the last character and stays.
    *at(position_ > lmax_ ? position_ - 1 : position_) = typed;
    if (position_ < lmax_) ++position_;
    settle();  // a wider character before the cursor moves it on
  }
  return true;
}

std::string NameField::cells() const {
  std::string out;
  int cell = 1;
  int i = 1;
  if (frame_ > 1) {
    out = "<";
    cell = 2;
    i = frame_ + 1;
  }
  for (; i <= size(); ++i) {
    const Character& c = chars_[static_cast<std::size_t>(i - 1)];
    if (cell + c.columns - 1 > length_ + 1) break;
    if (c.lone_mark) out += ' ';
    out += c.bytes;
    cell += c.columns;
  }
  out.append(static_cast<std::size_t>(last_cell() - cell), ' ');
  out += i <= size() ? '>' : ' ';
  return out;
}

}  // namespace orv
