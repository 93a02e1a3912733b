// A file name edited as the console shows names on this system: an outside text
// (text/charset.h) held by character, each taking the columns the terminal gives it (a
// wide character two, a combining mark none: it goes with the character before it), in
// the line editor's field of `length` + 2 cells with its "<" and ">" markers. With
// one-column characters only it moves, scrolls and draws exactly as the code page 866
// field does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

class NameField {
 public:
  // `length` is the visible text width (the field has `length` + 2 cells) and `lmax`
  // the most characters the field holds; a longer `text` is cut to `lmax` characters.
  NameField(std::string_view text, int length, int lmax);

  // The text as it now stands, in the outside form.
  std::string text() const;
  // Characters held, and the cursor's position among them (1 .. size() + 1).
  int size() const { return static_cast<int>(chars_.size()); }
  int position() const { return position_; }

  void left();
  void right();
  void home();
  void end();
  void backspace();
  void del();  // the character at the cursor
  // Types one character (its outside bytes) in insert or overwrite mode, as the code
  // page 866 field does; a combining mark joins the character before the cursor. False
  // when the field says no: a hidden character (a control or format character), a mark
  // with nothing before it, or a full field in insert mode.
  bool type(std::string_view character, bool overwrite);

  // The field's `length` + 2 cells as an outside text: "<" when the text starts before
  // it, the characters that fit whole, blanks, then ">" when the text goes on after it.
  std::string cells() const;
  // The cursor's cell in the field, 1-based.
  int cursor_cell() const { return cell_of(position_); }

 private:
  struct Character {
    std::string bytes;  // its outside bytes, with any marks on it
    int columns = 1;
    bool lone_mark = false;  // a mark with no character before it: drawn on a blank
  };
  static std::vector<Character> split(std::string_view text);
  int columns_of(int index) const;  // 1 past the end
  int cell_of(int index) const;
  int last_cell() const { return length_ + 2; }
  bool cursor_shown() const;
  void settle();

  std::vector<Character> chars_;
  int length_;
  int lmax_;
  int position_ = 1;
  int frame_ = 1;  // as the code page 866 field: 1, or the character under the "<"
};

}  // namespace orv
