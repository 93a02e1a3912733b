// The result record of a completed operation: what the report file stores and the result
// box shows, as a parameter record (params/named_parameters.h) with the names VLSI, LOGIN,
// FILE_ENCODE, FILE_DECODE, FILE_ENCODE_SIZE, FILE_DECODE_SIZE, DATE, TIME and
// DESCRIPTION. The operations return the facts; the driver makes the record of them.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// What a container holds and where.
struct ContainerFacts {
  std::string container;            // FILE_ENCODE: the container's name as given
  std::string plain;                // FILE_DECODE: read, written, or that decode would write
  std::int64_t container_size = 0;  // bytes of the container
  std::int64_t plain_size = 0;      // bytes of the plain file (as the file head stores it)
  // Made: "mm-dd-yyyy" and "hh:mm:ss" as the clock gave them (encode), or as the add head
  // stores them ("dd.mm.yyyy").
  std::string date;
  std::string time;
  std::string description;

  bool operator==(const ContainerFacts&) const = default;
};

// The record of `facts`, led by VLSI `code` and LOGIN `login` when they are given
// (encode, decode and test; info has no credentials).
std::string result_record(const ContainerFacts& facts, const std::string* code = nullptr,
                          const std::string* login = nullptr);

}  // namespace orv
