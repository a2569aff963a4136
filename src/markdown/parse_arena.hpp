// Memory for one cmark-gfm parse and the tree it leaves. cmark allocates a
// node, a buffer or a list cell for nearly every piece of the text and
// frees half of them again before the parse ends; from the heap that is a
// third of a parse's time. An arena hands them out from a few large chunks
// and takes them back all at once with the tree.
//
// cmark's allocator functions carry no context, so the arena that serves a
// fresh allocation is the one in use on the calling thread (see `Use`);
// every block remembers where it came from, so growing or freeing it works
// from anywhere, and blocks asked for with no arena in use (an iterator
// over a finished tree) come from the heap as before. A tree's nodes may
// hold such heap blocks (cmark keeps a copy of a literal it was asked for),
// so a tree is freed node by node unless none was made since it was parsed
// (see `HeapBlocks`).
#pragma once

#include <cmark-gfm.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace dovrel::markdown {

class ParseArena {
 public:
  /// An arena for parsing a text of `text_size` bytes: its first chunk is
  /// sized for what such a parse takes.
  explicit ParseArena(std::size_t text_size);
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;
  ~ParseArena();

  /// The allocator to give cmark for a parse into an arena.
  static cmark_mem* Allocator();

  /// While one lives, fresh allocations on this thread come from `arena`.
  class Use {
   public:
    explicit Use(ParseArena& arena);
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();

   private:
    ParseArena* previous_;
  };

  /// How many blocks have come from the heap for cmark so far, in every
  /// thread: while the count stands still, no tree gained one.
  static std::uint64_t HeapBlocks();

 private:
  struct Chunk;
  struct Header;
  struct Spares;
  friend struct ArenaCalls;

  // This thread's chunks of arenas gone, kept for the next parse: the
  // memory stays the process's own instead of going back to the system
  // and being faulted in again on every render.
  static Spares& ThreadSpares();

  Header* Allocate(std::size_t size);
  // Grows `block` to `size` bytes in place when it is the last one handed
  // out and its chunk has room.
  bool GrowInPlace(Header* block, std::size_t size);
  // Takes `block` back: the last one handed out gives its room back to the
  // chunk, a small one goes to be handed out again (nodes, list cells and
  // short buffers come and go all through a parse; reusing them keeps the
  // tree close together in memory), a large one stays until the arena goes.
  void Release(Header* block);

  static constexpr std::size_t kLargestReused = 256;  // bytes; blocks are kept apart by size in steps of 16

  // The chunks, newest first, linked through their heads: no container
  // that could throw inside cmark's C code.
  Chunk* chunks_ = nullptr;
  std::byte* top_ = nullptr;  // the free room of the newest chunk
  std::byte* end_ = nullptr;
  Header* last_ = nullptr;  // the block handed out last, while it is at the top
  std::array<Header*, kLargestReused / 16>
      free_{};  // small blocks given back, by size, linked through their first bytes
  std::size_t next_chunk_;
};

}  // namespace dovrel::markdown
