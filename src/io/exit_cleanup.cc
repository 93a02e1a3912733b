/*
 * Keeps a fixed table of temporary file names that remove_temp_files() can walk from a signal
 * handler, without locks or allocation. Each slot's atomic state guards its other fields:
 * hold_temp_file() claims a free slot, fills it and then marks it held, and removal takes only
 * held slots.
 */
#include "io/exit_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace orv {
namespace {

enum SlotState : int { slot_free = 0, slot_filling = 1, slot_held = 2 };

// A run holds at most its result and its report at once.
constexpr int slot_count = 4;

struct Slot {
  std::atomic<int> state{slot_free};
  int dir_fd = -1;
  char name[NAME_MAX + 1] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "slots are read by signal handlers");

Slot slots[slot_count];

}  // namespace

int hold_temp_file(int dir_fd, std::string_view name) {
  if (name.empty() || name.size() > NAME_MAX) return -1;
  for (int i = 0; i < slot_count; ++i) {
    int expected = slot_free;
    if (!slots[i].state.compare_exchange_strong(expected, slot_filling)) continue;
    slots[i].dir_fd = dir_fd;
    std::memcpy(slots[i].name, name.data(), name.size());
    slots[i].name[name.size()] = '\0';
    // Stored last: a handler that interrupts the copy sees slot_filling and passes over the
    // half-written name.
    slots[i].state.store(slot_held);
    return i;
  }
  return -1;
}

void release_temp_file(int slot) {
  if (slot >= 0 && slot < slot_count) slots[slot].state.store(slot_free);
}

void remove_temp_files() {
  for (Slot& slot : slots) {
    int expected = slot_held;
    if (slot.state.compare_exchange_strong(expected, slot_filling)) {
      ::unlinkat(slot.dir_fd, slot.name, 0);
      slot.state.store(slot_free);
    }
  }
}

}  // namespace orv
