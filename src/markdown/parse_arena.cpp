#include "markdown/parse_arena.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

namespace dovrel::markdown {
namespace {

constexpr std::size_t kAlign = 16;  // what malloc promises
// A parse takes about 16 bytes of allocations per byte of text (nodes,
// their buffers, the inline parser's scratch); the first chunk holds that,
// within bounds, and later ones double up to a size that lets part of a
// large parse's memory be kept (see kSpareBytes).
constexpr std::size_t kBytesPerTextByte = 16;
constexpr std::size_t kSmallestChunk = 16 << 10;
constexpr std::size_t kLargestChunk = 1 << 20;
// Chunks kept per thread once their arena is gone: what parsing an answer
// of a few hundred KB takes.
constexpr std::size_t kSpareBytes = 4 << 20;

constexpr std::size_t RoundUp(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

thread_local ParseArena* current = nullptr;
std::atomic<std::uint64_t> heap_blocks{0};

// cmark's own allocator: out of memory, it aborts as a parse always has
// (cmark's C code has no way to report it).
cmark_mem& Heap() { return *cmark_get_default_mem_allocator(); }

}  // namespace

struct alignas(kAlign) ParseArena::Chunk {
  Chunk* previous;
  std::size_t size;  // bytes, this head included
};

struct ParseArena::Spares {
  Chunk* first = nullptr;
  std::size_t bytes = 0;

  Spares() = default;
  Spares(const Spares&) = delete;
  Spares& operator=(const Spares&) = delete;
  ~Spares() {
    while (first != nullptr) Heap().free(std::exchange(first, first->previous));
  }
};

struct alignas(kAlign) ParseArena::Header {
  std::size_t size;   // usable bytes after the header
  ParseArena* arena;  // null for a block from the heap
};

// The functions cmark calls, in C's terms.
struct ArenaCalls {
  using Header = ParseArena::Header;

  static Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

  static Header* FromHeap(Header* old, std::size_t size) {
    if (old == nullptr) heap_blocks.fetch_add(1, std::memory_order_relaxed);
    auto* header = static_cast<Header*>(Heap().realloc(old, sizeof(Header) + size));
    header->size = size;
    header->arena = nullptr;
    return header;
  }

  static void* Calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > (SIZE_MAX - 2 * sizeof(Header)) / size) return Heap().calloc(count, size);  // aborts
    const std::size_t bytes = count * size;
    Header* header = current != nullptr ? current->Allocate(bytes) : FromHeap(nullptr, bytes);
    std::memset(header + 1, 0, bytes);
    return header + 1;
  }

  static void* Realloc(void* block, std::size_t size) {
    if (block == nullptr) return (current != nullptr ? current->Allocate(size) : FromHeap(nullptr, size)) + 1;
    Header* header = HeaderOf(block);
    ParseArena* arena = header->arena;
    if (arena == nullptr) return FromHeap(header, size) + 1;
    if (size <= header->size || arena->GrowInPlace(header, size)) return block;
    Header* moved = arena->Allocate(size);
    std::memcpy(moved + 1, block, header->size);
    arena->Release(header);
    return moved + 1;
  }

  static void Free(void* block) {
    if (block == nullptr) return;
    Header* header = HeaderOf(block);
    if (header->arena == nullptr) {
      Heap().free(header);
    } else {
      header->arena->Release(header);
    }
  }
};

ParseArena::ParseArena(std::size_t text_size)
    : next_chunk_(std::clamp(text_size * kBytesPerTextByte, kSmallestChunk, kLargestChunk)) {}

ParseArena::~ParseArena() {
  Spares& spares = ThreadSpares();
  while (chunks_ != nullptr) {
    Chunk* chunk = std::exchange(chunks_, chunks_->previous);
    if (spares.bytes + chunk->size > kSpareBytes) {
      Heap().free(chunk);
      continue;
    }
    chunk->previous = std::exchange(spares.first, chunk);
    spares.bytes += chunk->size;
  }
}

ParseArena::Spares& ParseArena::ThreadSpares() {
  thread_local Spares spares;
  return spares;
}

cmark_mem* ParseArena::Allocator() {
  static cmark_mem mem{ArenaCalls::Calloc, ArenaCalls::Realloc, ArenaCalls::Free};
  return &mem;
}

std::uint64_t ParseArena::HeapBlocks() { return heap_blocks.load(std::memory_order_relaxed); }

ParseArena::Use::Use(ParseArena& arena) : previous_(std::exchange(current, &arena)) {}
ParseArena::Use::~Use() { current = previous_; }

ParseArena::Header* ParseArena::Allocate(std::size_t size) {
  const std::size_t room = RoundUp(std::max(size, sizeof(Header*)));
  if (room <= kLargestReused) {
    if (Header*& free = free_[room / kAlign - 1]; free != nullptr) {
      Header* header = free;
      free = *reinterpret_cast<Header**>(header + 1);
      return header;
    }
  }
  const std::size_t need = sizeof(Header) + room;
  if (static_cast<std::size_t>(end_ - top_) < need) {
    Spares& spares = ThreadSpares();
    Chunk* chunk = spares.first;
    if (chunk != nullptr && chunk->size >= sizeof(Chunk) + need) {
      spares.first = chunk->previous;
      spares.bytes -= chunk->size;
    } else {
      const std::size_t bytes = std::max(next_chunk_, sizeof(Chunk) + need);
      chunk = static_cast<Chunk*>(Heap().realloc(nullptr, bytes));
      chunk->size = bytes;
    }
    chunk->previous = std::exchange(chunks_, chunk);
    top_ = reinterpret_cast<std::byte*>(chunk + 1);
    end_ = reinterpret_cast<std::byte*>(chunk) + chunk->size;
    next_chunk_ = std::min(next_chunk_ * 2, kLargestChunk);
  }
  auto* header = reinterpret_cast<Header*>(top_);
  header->size = room;
  header->arena = this;
  top_ += need;
  last_ = header;
  return header;
}

bool ParseArena::GrowInPlace(Header* block, std::size_t size) {
  if (block != last_) return false;
  const std::size_t room = RoundUp(size);
  std::byte* const data = reinterpret_cast<std::byte*>(block + 1);
  if (static_cast<std::size_t>(end_ - data) < room) return false;
  block->size = room;
  top_ = data + room;
  return true;
}

void ParseArena::Release(Header* block) {
  if (block == last_) {
    top_ = reinterpret_cast<std::byte*>(block);
    last_ = nullptr;
  } else if (block->size <= kLargestReused) {
    Header*& free = free_[block->size / kAlign - 1];
    *reinterpret_cast<Header**>(block + 1) = free;
    free = block;
  }
}

}  // namespace dovrel::markdown
