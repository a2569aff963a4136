// Parsing, the per-block cache, and joining blocks into the final text.

#include "markdown/renderer.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <vector>

#include "markdown/blocks.hpp"
#include "markdown/cmark_tree.hpp"
#include "markdown/ink.hpp"
#include "markdown/inlines.hpp"

namespace dovrel::markdown {
namespace {

// Blocks unused for this many renders are dropped from the cache.
constexpr std::uint64_t kCacheLifetime = 8;
constexpr std::size_t kFirstGrowth = 3;                   // output bytes per source byte, about, in colour
constexpr std::size_t kUnknown = std::string_view::npos;  // a block start cmark did not record

// The top-level blocks with the byte offset of their first line, or
// kUnknown where cmark left the line unset (it does for a paragraph the
// table extension splits off).
std::vector<std::pair<cmark_node*, std::size_t>> BlockStarts(cmark_node* document, std::string_view markdown) {
  const std::vector<std::size_t> lines = LineStarts(markdown);
  std::vector<std::pair<cmark_node*, std::size_t>> starts;
  for (cmark_node* node = cmark_node_first_child(document); node != nullptr; node = cmark_node_next(node)) {
    const int line = cmark_node_get_start_line(node);
    const bool known = line >= 1 && static_cast<std::size_t>(line) <= lines.size();
    starts.emplace_back(node, known ? lines[static_cast<std::size_t>(line) - 1] : kUnknown);
  }
  return starts;
}

// A block's source with its hash, taken once: looking it up and adding it
// would otherwise hash the text twice.
struct BlockKey {
  std::string text;
  std::size_t hash;
};
struct BlockSource {
  std::string_view text;
  std::size_t hash;
};
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const BlockKey& key) const { return key.hash; }
  std::size_t operator()(const BlockSource& source) const { return source.hash; }
};
struct KeyEqual {
  using is_transparent = void;
  bool operator()(const BlockKey& a, const BlockKey& b) const { return a.text == b.text; }
  bool operator()(const BlockSource& a, const BlockKey& b) const { return a.text == b.text; }
  bool operator()(const BlockKey& a, const BlockSource& b) const { return a.text == b.text; }
};

struct CachedBlock {
  std::uint64_t links = 0;  // LinkFingerprint of the block when it was rendered
  std::uint64_t used = 0;   // the render that last used it
  std::string text;
};

}  // namespace

struct Renderer::State {
  State(Options opts, std::span<cmark_syntax_extension* const> exts)
      : options(std::move(opts)),
        extensions(exts),
        ink(options.palette, options.profile),
        blocks(ink, options.code_overflow, options.ascii) {}

  // The rendering of one top-level block whose source is `source`: from the
  // cache when the same text was rendered before with the same links.
  const std::string& Block(cmark_node* node, std::string_view source) {
    const std::uint64_t links = source.find('[') == std::string_view::npos ? 0 : LinkFingerprint(node);
    const BlockSource key{source, std::hash<std::string_view>{}(source)};
    auto it = cache.find(key);
    if (it == cache.end()) {
      it = cache.emplace(BlockKey{std::string(source), key.hash}, CachedBlock{}).first;
    } else if (it->second.links == links) {
      it->second.used = generation;
      return it->second.text;
    }
    it->second = CachedBlock{links, generation, Lay(node)};
    return it->second.text;
  }

  std::string Lay(cmark_node* node) {
    blocks.Render(node, options.width - options.margin, lines);
    std::size_t size = 0;
    for (std::size_t i = 0; i < lines.Size(); ++i)
      size += lines.Text(i).size() + static_cast<std::size_t>(options.margin) + 1;
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < lines.Size(); ++i) {
      if (i > 0) text += '\n';
      if (lines.Width(i) > 0) {
        text.append(static_cast<std::size_t>(options.margin), ' ');
        text += lines.Text(i);
      }
    }
    return text;
  }

  Result<std::string> Render(std::string_view markdown) {
    auto document = Parse(markdown, extensions);
    if (!document) return Fail(document.error());
    // Laying out asks cmark for literals, which it copies: into the
    // document's memory, with the rest of the tree.
    const auto in_document = document->Use();
    ++generation;
    const auto starts = BlockStarts(document->Root(), markdown);
    std::string out;
    // One allocation, not a chain of doublings: the last output and what
    // came since, or for a first rendering what escape sequences and
    // gutters usually add to an answer.
    out.reserve(last_size == 0 ? markdown.size() * kFirstGrowth : last_size + markdown.size() / 8);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      // A block's source runs from its first line to the next block's:
      // whatever lies between (blank lines, link definitions) stays with it,
      // so every change to the answer changes some block's key. Blocks whose
      // range is unclear are laid out afresh.
      const std::size_t begin = starts[i].second;
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1].second : markdown.size();
      const bool after_previous = i == 0 || (starts[i - 1].second != kUnknown && starts[i - 1].second < begin);
      std::string uncached;
      const std::string* block = &uncached;
      if (begin != kUnknown && end != kUnknown && begin < end && after_previous) {
        block = &Block(starts[i].first, markdown.substr(begin, end - begin));
      } else {
        uncached = Lay(starts[i].first);
      }
      if (block->empty()) continue;
      if (!out.empty()) out += "\n\n";
      out += *block;
    }
    std::erase_if(cache, [&](const auto& entry) { return entry.second.used + kCacheLifetime < generation; });
    last_size = out.size();
    return out;
  }

  Options options;
  std::span<cmark_syntax_extension* const> extensions;
  Ink ink;
  BlockRenderer blocks;
  Lines lines;  // of the block being laid out, kept for the next one's
  std::unordered_map<BlockKey, CachedBlock, KeyHash, KeyEqual> cache;
  std::uint64_t generation = 0;
  std::size_t last_size = 0;  // of the previous output, to size the next
};

Result<Renderer> Renderer::New(Options options) {
  if (options.margin < 0 || options.width - options.margin < 2) {  // a wide character takes two
    return Fail("markdown: width " + std::to_string(options.width) + " leaves no room for text");
  }
  auto extensions = GfmExtensions();
  if (!extensions) return Fail(extensions.error());
  return Renderer(std::make_unique<State>(std::move(options), *extensions));
}

Renderer::Renderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;
Renderer::~Renderer() = default;

Result<std::string> Renderer::Render(std::string_view markdown) {
  try {
    return state_->Render(markdown);
  } catch (const std::exception& e) {  // out of memory, mostly
    return Fail(std::string("markdown: ") + e.what());
  }
}

}  // namespace dovrel::markdown
