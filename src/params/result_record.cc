#include "params/result_record.h"

#include "params/rsp.h"

namespace orv {

std::string result_record(const ContainerFacts& facts, const std::string* code,
                          const std::string* login) {
  std::string record;
  if (code != nullptr) rspput(record, "VLSI", "s", 0, *code);
  if (login != nullptr) rspput(record, "LOGIN", "s", 0, *login);
  rspput(record, "FILE_ENCODE", "s", 0, facts.container);
  rspput(record, "FILE_DECODE", "s", 0, facts.plain);
  rspput(record, "FILE_ENCODE_SIZE", "d", static_cast<double>(facts.container_size), "");
  rspput(record, "FILE_DECODE_SIZE", "d", static_cast<double>(facts.plain_size), "");
  rspput(record, "DATE", "s", 0, facts.date);
  rspput(record, "TIME", "s", 0, facts.time);
  rspput(record, "DESCRIPTION", "s", 0, facts.description);
  return record;
}

}  // namespace orv
