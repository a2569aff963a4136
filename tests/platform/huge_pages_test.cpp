#include "platform/huge_pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dovrel::platform {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

char Pattern(std::size_t i) { return static_cast<char>('a' + i % 23); }

// The advice is given on memory already written as well as on fresh
// memory: advice of the wrong kind (freeing the pages) would lose the bytes.
TEST(HugePagesTest, EveryByteAroundAndInsideTheBufferStaysAndCanBeWritten) {
  const struct {
    const char* name;
    std::size_t offset;
    std::size_t size;
  } cases[] = {
      {"several huge pages", 0, 9 * kMiB},
      {"not starting on a page", 12345, 5 * kMiB + 17},
      {"less than a huge page", 100, kMiB},
      {"one byte", 7, 1},
      {"nothing", 0, 0},
  };
  for (const auto& c : cases) {
    std::vector<char> memory(12 * kMiB);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = Pattern(i);
    PreferHugePages(memory.data() + c.offset, c.size);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < memory.size(); ++i) changed += memory[i] != Pattern(i) ? 1 : 0;
    EXPECT_EQ(changed, 0u) << c.name;
    for (std::size_t i = 0; i < c.size; ++i) memory[c.offset + i] = 'z';
    EXPECT_EQ(std::count(memory.begin(), memory.end(), 'z'), static_cast<std::ptrdiff_t>(c.size)) << c.name;
  }
}

}  // namespace
}  // namespace dovrel::platform
