#include "io/spill_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/anon_file.h"
#include "io/fd_write.h"

namespace orv {

SpillBuffer::~SpillBuffer() {
  if (fd_ >= 0) ::close(fd_);
}

bool SpillBuffer::spill() {
  fd_ = anonymous_file(error_);
  if (fd_ < 0) return false;
  if (const int err = write_file_fd(fd_, memory_)) {
    error_ =
        std::string("Cannot set the coded packs aside in a temporary file: ") + std::strerror(err);
    return false;
  }
  std::string().swap(memory_);
  return true;
}

bool SpillBuffer::write(std::string_view data) {
  if (fd_ < 0 && memory_.size() + data.size() <= memory_limit_) {
    memory_.append(data);
    size_ += static_cast<std::int64_t>(data.size());
    return true;
  }
  if (fd_ < 0 && !spill()) return false;
  if (const int err = write_file_fd(fd_, data)) {
    error_ =
        std::string("Cannot set the coded packs aside in a temporary file: ") + std::strerror(err);
    return false;
  }
  size_ += static_cast<std::int64_t>(data.size());
  return true;
}

bool SpillBuffer::write_at(std::int64_t, std::string_view) {
  error_ = "The coded packs set aside are not corrected";
  return false;
}

bool SpillBuffer::send_to(OutputSink& out) const {
  if (fd_ < 0) return out.write(memory_);
  return out.write_from(fd_, size_);
}

}  // namespace orv
