/*
 * Builds the parameter record of an operation by storing its facts one after another under fixed
 * names, credentials first when they are given.
 */
#include "params/result_record.h"

#include "params/named_parameters.h"

namespace orv {

std::string result_record(const ContainerFacts& facts, const std::string* code,
                          const std::string* login) {
  std::string record;
  // A null pointer leaves the parameter out, whereas an empty string is still stored, as
  // "VLSI=s:".
  if (code != nullptr) put_parameter(record, "VLSI", "s", 0, *code);
  if (login != nullptr) put_parameter(record, "LOGIN", "s", 0, *login);
  put_parameter(record, "FILE_ENCODE", "s", 0, facts.container);
  put_parameter(record, "FILE_DECODE", "s", 0, facts.plain);
  // Type "d" writes eight hexadecimal digits, so 1234 becomes 000004D2.
  put_parameter(record, "FILE_ENCODE_SIZE", "d", static_cast<double>(facts.container_size), "");
  put_parameter(record, "FILE_DECODE_SIZE", "d", static_cast<double>(facts.plain_size), "");
  put_parameter(record, "DATE", "s", 0, facts.date);
  put_parameter(record, "TIME", "s", 0, facts.time);
  put_parameter(record, "DESCRIPTION", "s", 0, facts.description);
  return record;
}

}  // namespace orv
