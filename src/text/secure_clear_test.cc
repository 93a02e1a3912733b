#include "text/secure_clear.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orv {
namespace {

// Every byte of the buffer is zero afterwards, the spare capacity that once held a
// longer value included; the buffer itself stays, so nothing is freed uncleared.
TEST(SecureClear, ZeroesTheWholeBufferOfAString) {
  std::string secret(100, 'p');
  secret.resize(10);  // 90 bytes of the earlier value linger past the end
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  secure_clear(secret);
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(secret.data(), buffer);
  EXPECT_EQ(secret.capacity(), capacity);
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(buffer[i], '\0') << i;
}

TEST(SecureClear, ZeroesRawBytesAndScopedObjects) {
  long long key = 0x1234567890LL;
  std::string word = "password";
  const char* buffer = word.data();
  {
    const ClearOnExit clear_key(&key, sizeof key);
    const ClearOnExit clear_word(word);
    EXPECT_EQ(key, 0x1234567890LL);  // untouched while the scope lasts
  }
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(word.empty());
  for (std::size_t i = 0; i < 8; ++i) ASSERT_EQ(buffer[i], '\0') << i;
}

// A buffer filled in part is cleared as far as it was filled when the scope ends, not as
// far as it was filled when the guard was made.
TEST(SecureClear, ClearsAPartlyFilledBufferAsFarAsItWasFilled) {
  char read_buffer[16];
  std::memset(read_buffer, 'x', sizeof read_buffer);
  std::size_t filled = 0;
  {
    const ClearOnExit clear(read_buffer, &filled);
    filled = 5;
  }
  for (std::size_t i = 0; i < 5; ++i) ASSERT_EQ(read_buffer[i], '\0') << i;
  for (std::size_t i = 5; i < sizeof read_buffer; ++i) ASSERT_EQ(read_buffer[i], 'x') << i;
}

}  // namespace
}  // namespace orv
