// Parameter files: the input-data file read into a record and the report file written
// from one. Each call returns true when done and false when it failed; the caller words the
// message.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "params/cfg_text.h"
#include "params/ssi.h"

namespace orv {

// The most a parameter file may hold. A report is a few hundred bytes and a record holds
// at most 32767; the bound keeps a device or a huge file named by mistake from being
// read into memory.
inline constexpr std::size_t cfg_size_limit = std::size_t{1} << 20;

// How a parameter file's text was read.
enum class CfgRead {
  read,       // to its end
  too_large,  // more than cfg_size_limit bytes: nothing kept
  failed,     // a read error: `error` holds errno
  stopped,    // the wait before a read gave up (a run-ending signal)
};

// Waits until `fd` can be read; false to give up. Called before every read, so that a
// pipe or FIFO that holds its data back cannot hold the run.
using CfgWait = std::function<bool(int fd)>;

// Reads the whole text of the parameter file open on `fd` into `text` (emptied first),
// at most cfg_size_limit bytes; a regular file larger than that is refused unread. A read
// that returns EAGAIN (a descriptor opened without blocking) waits again. Whatever is
// not kept is cleared, since the text holds the password.
CfgRead cfg_read_text(int fd, std::string& text, int& error, const CfgWait& wait = {});

// Appends the datagram lines of `filename` to `record`. False, record unchanged, when
// the file cannot be opened or read, is empty, is larger than cfg_size_limit, or holds
// more than a record can.
bool load_parameter_file(const std::string& filename, std::string& record,
                         const MessageSink& warn = {});

// Puts a parameter file's whole text at `filename`; true when it is there.
using CfgWriter = std::function<bool(const std::string& filename, std::string_view text)>;
// Writes `record`, stamped with `stamp`, to `filename` through `write` (the driver's
// goes through a temporary file). False when `write` fails.
bool save_parameter_file(const std::string& filename, const std::string& record,
                         const CfgStamp& stamp, const CfgWriter& write);

}  // namespace orv
