#include "markdown/parse_arena.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "markdown/cmark_tree.hpp"

namespace dovrel::markdown {
namespace {

cmark_mem& Mem() { return *ParseArena::Allocator(); }

char* Filled(std::size_t size, char c) {
  auto* block = static_cast<char*>(Mem().calloc(1, size));
  std::memset(block, c, size);
  return block;
}

bool All(const char* block, std::size_t size, char c) {
  return std::all_of(block, block + size, [c](char b) { return b == c; });
}

// cmark grows its buffers with realloc and relies on the old bytes staying:
// whether the block can grow where it is (the last one handed out) or has
// to move (another came after it, or the chunk is full), and whether it
// belongs to the arena in use or to one used earlier.
TEST(ParseArena, GrowingKeepsTheBytes) {
  struct Case {
    std::string_view name;
    std::size_t size;
    std::size_t grown;
    bool another_after;   // a block handed out after it
    bool other_arena_in;  // a second arena is in use while it grows
  };
  const Case cases[] = {
      {"last block, in place", 40, 200, false, false},
      {"moved behind a later block", 40, 200, true, false},
      {"past its chunk", 1000, 3 << 20, false, false},
      {"small to large, moved", 24, 300, true, false},
      {"in its own arena while another is in use", 40, 200, true, true},
  };
  for (const Case& c : cases) {
    ParseArena arena(0);
    const ParseArena::Use use(arena);
    char* block = Filled(c.size, 'x');
    if (c.another_after) Filled(16, 'y');
    char* grown = nullptr;
    if (c.other_arena_in) {
      ParseArena other(0);  // gone before the block is read again
      const ParseArena::Use inner(other);
      grown = static_cast<char*>(Mem().realloc(block, c.grown));
    } else {
      grown = static_cast<char*>(Mem().realloc(block, c.grown));
    }
    ASSERT_NE(grown, nullptr) << c.name;
    EXPECT_TRUE(All(grown, c.size, 'x')) << c.name;
    std::memset(grown, 'z', c.grown);  // the whole new size is usable
    EXPECT_TRUE(All(grown, c.grown, 'z')) << c.name;
    Mem().free(grown);
  }
}

// A block given back is handed out again, and calloc's promise of zeroes
// holds for it as for fresh memory: the top of the chunk given back, or a
// small block from further down.
TEST(ParseArena, ReusedBlocksAreZeroed) {
  for (const bool at_top : {true, false}) {
    for (const std::size_t size : {std::size_t{8}, std::size_t{24}, std::size_t{168}, std::size_t{256}}) {
      ParseArena arena(0);
      const ParseArena::Use use(arena);
      char* first = Filled(size, '\xff');
      if (!at_top) Filled(size, '\xee');
      Mem().free(first);
      const auto* again = static_cast<const char*>(Mem().calloc(size, 1));
      EXPECT_EQ(again, first) << size << (at_top ? " at the top" : " below");
      EXPECT_TRUE(All(again, size, '\0')) << size << (at_top ? " at the top" : " below");
    }
  }
}

TEST(ParseArena, BlocksStayApart) {
  ParseArena arena(0);
  const ParseArena::Use use(arena);
  char* a = Filled(100, 'a');
  char* b = Filled(100, 'b');
  char* c = Filled(20000, 'c');  // more than the first chunk holds
  char* d = Filled(100, 'd');
  EXPECT_TRUE(All(a, 100, 'a'));
  EXPECT_TRUE(All(b, 100, 'b'));
  EXPECT_TRUE(All(c, 20000, 'c'));
  EXPECT_TRUE(All(d, 100, 'd'));
}

// With no arena in use, cmark gets heap blocks as before, and they count:
// a tree holding one must be freed node by node.
TEST(ParseArena, OutsideAnArenaBlocksComeFromTheHeap) {
  const auto before = ParseArena::HeapBlocks();
  char* block = Filled(64, 'h');
  EXPECT_EQ(ParseArena::HeapBlocks(), before + 1);
  block = static_cast<char*>(Mem().realloc(block, 4096));
  EXPECT_TRUE(All(block, 64, 'h'));
  EXPECT_EQ(ParseArena::HeapBlocks(), before + 1);  // grown, not new
  Mem().free(block);
  {
    ParseArena arena(0);
    const ParseArena::Use use(arena);
    Mem().free(Filled(64, 'a'));
  }
  EXPECT_EQ(ParseArena::HeapBlocks(), before + 1);
}

// The chunks of an arena gone serve the next one on the thread: parsing on
// every frame reuses the same memory instead of asking the system again.
TEST(ParseArena, ChunksServeTheNextArena) {
  void* first = nullptr;
  {
    ParseArena arena(0);
    const ParseArena::Use use(arena);
    first = Mem().calloc(1, 64);
  }
  ParseArena arena(0);
  const ParseArena::Use use(arena);
  const auto* again = static_cast<const char*>(Mem().calloc(1, 64));
  EXPECT_EQ(again, first);
  EXPECT_TRUE(All(again, 64, '\0'));
}

TEST(ParseArena, UseNestsAndRestores) {
  ParseArena outer(0);
  ParseArena inner(0);
  const ParseArena::Use use(outer);
  {
    const ParseArena::Use nested(inner);
  }
  const auto before = ParseArena::HeapBlocks();
  Mem().free(Filled(32, 'o'));  // from `outer` again, not the heap
  EXPECT_EQ(ParseArena::HeapBlocks(), before);
}

// cmark copies a literal the first time it is asked for one: outside the
// document's memory that is a heap block the tree then holds (and frees
// with its nodes); inside, it stays with the document.
TEST(ParseArena, LiteralsCopiedForADocument) {
  const auto extensions = GfmExtensions();
  ASSERT_TRUE(extensions);
  for (const bool in_document : {false, true}) {
    auto document = Parse("some *text* here\n", *extensions);
    ASSERT_TRUE(document);
    const auto before = ParseArena::HeapBlocks();
    cmark_node* text = cmark_node_first_child(cmark_node_first_child(document->Root()));
    std::string literal;
    if (in_document) {
      const auto use = document->Use();
      literal = LiteralOf(text);
    } else {
      literal = LiteralOf(text);
    }
    EXPECT_EQ(literal, "some ");
    EXPECT_EQ(ParseArena::HeapBlocks() - before, in_document ? 0u : 1u) << in_document;
  }
}

}  // namespace
}  // namespace dovrel::markdown
