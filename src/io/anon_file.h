// Unlinked temporary files for data that has to be read more than once or corrected
// before it goes on: standard input copied for the pack readers, a container built for
// a pipe, and the coded packs of a stream waiting for their heads. Such a file has no
// name, so no way out of the run can leave it behind.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// A new file open for reading and writing in $TMPDIR (or /tmp), with no name. Returns
// its descriptor, or -1 with `error` set to the cause.
int anonymous_file(std::string& error);

// Gives the pages of a file that is read once, front to back, back to the system as the
// bytes in them are sent on, so that a large file sent out does not hold its whole size
// in the page cache and the pages freed are at hand for whoever writes next. A pipe
// holds references to the pages spliced into it until its reader takes them, so only
// what lies two pipe capacities behind the end sent goes. It goes in whole steps of
// 2 MiB, so that no large page is cut in part (which would zero the part cut). Where
// the file system cannot free a range, the pages stay.
class SentPages {
 public:
  // `file` is the file sent, `out` where it is sent: a pipe or a regular file (which
  // copies the bytes); for any other output nothing is given back.
  SentPages(int file, int out);
  // The bytes [0, end) of the file have been handed to the output.
  void sent(std::int64_t end);

 private:
  int file_;
  int out_;
  bool to_pipe_ = false;
  bool enabled_ = false;
  std::int64_t freed_ = 0;  // [0, freed_) is given back
};

}  // namespace orv
