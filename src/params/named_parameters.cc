#include "params/named_parameters.h"

#include <cstdint>

#include "text/text.h"

namespace orv {
namespace {

constexpr std::string_view datagram_type = "s";

// The name datagram_split gives: the characters before the first '=' or ':', spaces
// left out. Every lookup takes the name of each element, so it is taken alone.
std::string name_of(std::string_view datagram) {
  std::string name;
  for (const char c : datagram) {
    if (c == '=' || c == ':') break;
    if (c != ' ') name += c;
  }
  return name;
}

// Number of the last element named `name`, 0 when there is none.
std::int32_t last_named(std::string_view rec, std::string_view name) {
  std::int32_t found = 0;
  std::int32_t number = 0;
  for (const SsiElement& e : ssi_elements(rec)) {
    ++number;
    if (iequals(name_of(e.value), name)) found = number;
  }
  return found;
}

}  // namespace

SsiStatus put_parameter_status(std::string& record, std::string_view name,
                               std::string_view type_word, double number, std::string_view text,
                               const MessageSink& warn) {
  if (record.size() < ssi_header_size) record.assign(ssi_header_size, '\0');
  const std::int32_t found = last_named(record, trim(name));
  return ssiput(record, datagram_join(name, type_word, number, text), datagram_type, found, warn);
}

bool put_parameter(std::string& record, std::string_view name, std::string_view type_word,
                   double number, std::string_view text, const MessageSink& warn) {
  return put_parameter_status(record, name, type_word, number, text, warn) == SsiStatus::stored;
}

std::string parameter_value(std::string_view record, std::string_view request) {
  const std::string wanted = trim(request);
  for (const SsiElement& e : ssi_elements(record)) {
    if (e.flag != 'D' || !iequals(name_of(e.value), wanted)) continue;
    std::string name, type, value;
    datagram_split(e.value, name, type, value);
    return value;
  }
  return {};
}

}  // namespace orv
