// The text form of a parameter record: a bracketed header block, then one element a
// line, CR LF line ends; comment lines, blank lines and bracket blocks are skipped
// when the text is read back.
#pragma once

#include <string>
#include <string_view>

#include "params/ssi.h"

namespace orv {

inline constexpr std::string_view cfg_banner = "Orvantis 3.00 parameter file";
inline constexpr std::string_view cfg_identification =
    "Named parameters, one NAME=type:value a line; Orvantis reads its input data from here";
static_assert(!cfg_banner.ends_with(']') && !cfg_identification.ends_with(']'),
              "the first three lines must stay one block");

// When a file was written: date "mm-dd-yyyy", time "hh:mm:ss" (00-23 hours).
struct CfgStamp {
  std::string date;
  std::string time;
};

// The whole file text for `record`: header block, empty line, one element a line.
std::string cfg_format(std::string_view record, const CfgStamp& stamp);

// Appends every datagram line of `text` to `record` as a text element. On a refused
// store the record is left as it was and the store's status is returned.
SsiStatus cfg_parse(std::string_view text, std::string& record, const MessageSink& warn = {});

}  // namespace orv
