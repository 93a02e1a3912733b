#include "cli/output_names.h"

namespace orv {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::size_t name_start(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

std::string dirgenerate(std::string_view pathfile) {
  return std::string(pathfile.substr(0, name_start(pathfile)));
}

std::string filenamegenerate(std::string_view value) {
  return std::string(value.substr(name_start(value)));
}

std::string filenameorvcreate(std::string_view value) {
  const std::string dir = dirgenerate(value);
  const std::string name = filenamegenerate(value);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos && dot > 0) return dir + name.substr(0, dot + 1) + "orv";
  if (!name.empty() && dot == std::string::npos) return dir + name + ".orv";
  return dir + "noname.orv";
}

}  // namespace orv
