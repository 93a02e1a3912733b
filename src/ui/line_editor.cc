#include "ui/line_editor.h"

#include "term/keys.h"
#include "text/secure_clear.h"
#include "text/text.h"
#include "ui/name_field.h"

namespace orv {
namespace {

constexpr int max_length = 78;
constexpr int max_lmax = 16384;
constexpr int default_lmax = 256;
constexpr int field_fg = 11;
constexpr int field_bg = 1;
constexpr int first_typed = 32;

// The state of one edit; positions are 1-based as the user sees them.
struct Field {
  std::string s;
  int length = 0;  // visible text width L; the field has L + 2 cells
  int lmax = 0;
  int position = 1;
  int frame = 1;
  int p = 1;
  int row = 1;
  int col = 1;
  bool exit_to_next = false;
  bool masked = false;

  int size() const { return static_cast<int>(s.size()); }
  int last_cell() const { return length + 2; }

  char shown(int index) const {  // character `index` of the text, blank past its end
    if (index > size()) return ' ';
    return masked ? '*' : s[static_cast<std::size_t>(index - 1)];
  }

  void move_right() {
    ++position;
    if (position > last_cell() && p == last_cell()) ++frame;
    if (p < last_cell()) ++p;
  }

  void move_left() {
    --position;
    if (p > 1) {
      if (p <= 2 && frame > 1) {
        --frame;
      } else {
        --p;
      }
    }
  }

  void home() {
    position = 1;
    p = 1;
    frame = 1;
  }

  void end() {
    position = size() + 1;
    p = position < last_cell() ? position : last_cell();
    frame = position - length - 1;
    if (frame <= 0) frame = 1;
  }

  void left() {
    if (position > 1) move_left();
  }
  void right() {
    if (position < size() + 1) move_right();
  }
  void del() {  // the character at the cursor
    if (position <= size()) s.erase(at(position), 1);
  }
  void backspace() {
    if (position <= 1) return;
    s.erase(at(position - 1), 1);
    move_left();
  }

  void type(char c, bool overwrite) {
    if (size() < lmax) {
      if (!overwrite) {
        s.insert(at(position), 1, c);
      } else if (position <= size()) {
        s[at(position)] = c;
      } else {
        s.push_back(c);
      }
      move_right();
    } else if (overwrite) {
      // Full text: the cursor after the end replaces the last character and stays.
      const int stepins = position > lmax ? 1 : 0;
      s[at(position - stepins)] = c;
      if (position < lmax) move_right();
    }
  }

 private:
  static std::size_t at(int index) { return static_cast<std::size_t>(index - 1); }
};

void draw(Console& console, const Field& f) {
  std::string cells;
  if (f.frame == 1) {
    for (int i = 1; i <= f.length + 1; ++i) cells.push_back(f.shown(i));
  } else {
    cells.push_back('<');
    for (int i = 1; i <= f.length; ++i) cells.push_back(f.shown(f.frame + i));
  }
  cells.push_back(f.size() > f.frame + f.length ? '>' : ' ');
  console.locate(f.row, f.col);
  console.print(cells);
  console.locate(f.row, f.col - 1 + f.p);
}

CursorShape shape_of(int insertkey) {
  return insertkey == 0 ? CursorShape::underline : CursorShape::block;
}

bool allowed(std::string_view chars, char c) {
  return chars.empty() || lcase(chars).find(lcase_char(c)) != std::string::npos;
}

// The keys that end editing and report their scan code.
bool is_exit_scan(int scan_code) {
  switch (scan_code) {
    case scan::up:
    case scan::down:
    case scan::page_up:
    case scan::page_down:
    case scan::f11:
    case scan::f12:
      return true;
    default:
      return scan_code >= scan::f1 && scan_code <= scan::f10;
  }
}

// A typed code page 866 key; false rings the bell. A field of code page 866 text takes
// it as it is, a file name field the character it stands for.
bool type_key(Field& f, char c, bool overwrite) {
  f.type(c, overwrite);
  return true;
}
bool type_key(NameField& f, char c, bool overwrite) {
  return f.type(text_to_outside(std::string_view(&c, 1)), overwrite);
}

// A character code page 866 lacks, which comes with its UTF-8 form: only a file name
// field takes one.
bool type_other(Field&, std::string_view, bool) { return false; }
bool type_other(NameField& f, std::string_view utf8, bool overwrite) {
  return !utf8.empty() && f.type(utf8, overwrite);
}

// What each key does to a field: a Field of code page 866 text, or a NameField that
// holds a file name as it is on this system and is edited by character.
template <class EditedField>
class FieldKeys {
 public:
  FieldKeys(Console& console, EditedField& field, int& insertkey, std::string_view chars)
      : console_(console), f_(field), insertkey_(insertkey), chars_(chars) {}

  // Shows the field with `show` and takes keys until one ends editing; a field that
  // `full` finds full ends it as Tab does. Returns the RET value.
  template <class Show, class Full>
  int run(KeySource& keys, const Show& show, const Full& full) {
    for (;;) {
      show();
      if (full()) return LineEditor::ret_tab;
      std::string k;
      LineEditor::read_key(keys, k);
      if (const int ret = handle(k); ret != 0) return ret;
    }
  }

  // Handles one key; returns the RET value it ends editing with, or 0.
  int handle(const std::string& k) {
    if (k.empty()) return LineEditor::ret_interrupted;
    if (k[0] == '\0') return k.size() > 1 ? extended(k) : 0;
    switch (const char c = k[0]) {
      case key::backspace:
        f_.backspace();
        return 0;
      case key::tab:
        return LineEditor::ret_tab;
      case key::enter:
        return LineEditor::ret_enter;
      case key::escape:
        return key::escape;
      default:
        if (static_cast<unsigned char>(c) >= first_typed && allowed(chars_, c) &&
            !type_key(f_, c, overwrite())) {
          console_.bell();
        }
        return 0;
    }
  }

 private:
  bool overwrite() const { return insertkey_ != 0; }

  int extended(const std::string& k) {
    const int scan_code = static_cast<unsigned char>(k[1]);
    if (is_exit_scan(scan_code)) return scan_code;
    switch (scan_code) {
      case scan::home:
        f_.home();
        break;
      case scan::end:
        f_.end();
        break;
      case scan::insert:
        insertkey_ = insertkey_ == 0 ? -1 : 0;
        console_.set_cursor_shape(shape_of(insertkey_));
        break;
      case scan::left:
        f_.left();
        break;
      case scan::right:
        f_.right();
        break;
      case scan::del:
        f_.del();
        break;
      case scan::refused:
        if (!type_other(f_, std::string_view(k).substr(2), overwrite())) console_.bell();
        break;
      default:
        break;
    }
    return 0;
  }

  Console& console_;
  EditedField& f_;
  int& insertkey_;
  std::string_view chars_;
};

}  // namespace

EditEnd LineEditor::edit_name(Console& console, KeySource& keys, std::string& value, int length,
                              int lmax, bool exit_when_full) {
  const int row = console.row();
  const int col = console.column();
  NameField f(value, length, lmax);
  FieldKeys<NameField> handler(console, f, insertkey_, {});
  const int ret = handler.run(
      keys,
      [&] {
        console.locate(row, col);
        console.print_outside(f.cells());
        console.locate(row, col - 1 + f.cursor_cell());
      },
      [&] { return exit_when_full && f.size() >= lmax; });
  console.set_cursor_visible(false);
  value = f.text();
  return EditEnd{ret, length, lmax};
}

EditEnd LineEditor::edit(Console& console, KeySource& keys, std::string& value, int length,
                         int lmax, const EditOptions& options) {
  const std::string_view chars = options.chars;
  const bool masked = options.masked;
  Field f;
  f.exit_to_next = options.exit_when_full;
  if (options.overwrite) insertkey_ = -1;
  f.row = console.row();
  f.col = console.column();
  f.s = value;
  f.masked = masked;
  console.set_cursor_visible(true);
  console.set_cursor_shape(shape_of(insertkey_));
  if (length < 1 || length > max_length) length = max_length;
  if (lmax < 1 || lmax > max_lmax) lmax = default_lmax;
  f.length = length;
  f.lmax = lmax;
  // A masked field (the password) is edited in room taken at once, so that no copy is
  // left behind in freed memory as it grows, and is cleared when it returns.
  if (masked) f.s.reserve(static_cast<std::size_t>(lmax) + 1);
  if (f.size() > lmax) f.s.resize(static_cast<std::size_t>(lmax));
  console.color(field_fg, field_bg);
  if (options.outside_name && !masked) {
    return edit_name(console, keys, value, length, lmax, f.exit_to_next);
  }

  FieldKeys<Field> handler(console, f, insertkey_, chars);
  const int ret = handler.run(
      keys, [&] { draw(console, f); }, [&] { return f.exit_to_next && f.size() >= f.lmax; });
  console.set_cursor_visible(false);
  if (masked) value.reserve(f.s.capacity());
  value = f.s;
  if (masked) secure_clear(f.s);
  return EditEnd{ret, length, lmax};
}

void LineEditor::read_key(KeySource& keys, std::string& retchar) { retchar = keys.read_key(); }

}  // namespace orv
