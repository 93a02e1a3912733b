// A file read front to back through a large buffer, as the operations read their input:
// the plain file on encode, the container on decode, test and info.
#pragma once

#include <cstdint>
#include <string>

#include "format/heads.h"

namespace orv {

class FileSource : public ByteSource {
 public:
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  // Opens a regular file for reading and takes its length. False when it cannot.
  bool open(const std::string& path);
  std::int64_t size() const { return size_; }

  bool read(std::size_t n, std::string& out) override;
  bool skip(std::uint64_t n) override;

  // True after a read failed for a reason other than the end of the file; error() then
  // reads "Read error on `path`: <system message>".
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool fill();

  int fd_ = -1;
  std::string path_;
  std::int64_t size_ = 0;
  std::string buffer_;
  std::size_t pos_ = 0;  // next unread byte of buffer_
  bool at_end_ = false;
  std::string error_;
};

}  // namespace orv
