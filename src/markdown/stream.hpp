// A Markdown answer that is still arriving. Its top-level blocks become final
// one by one: a final block renders the same whatever text follows, so its
// rendering is handed out once and never again, and only the open rest is
// parsed and laid out on later frames. A whole stream costs time linear in
// its length instead of re-rendering the growing answer on every frame.
//
//   auto doc = markdown::StreamDocument::New({.width = 76});
//   doc->Append(piece);
//   for (const std::string& block : doc->TakeFinal()) print(block);
//   draw(doc->Open());
//
// Joining every handed-out rendering with a blank line ("\n\n"), and the
// open rendering after them once the answer has ended, gives exactly what
// `Renderer::Render` makes of the whole answer.
//
// A block is final once another top-level block has started after it on a
// complete line: a paragraph then cannot become a setext heading or a table
// header, a list or quote cannot continue, a code fence is closed. Two more
// rules keep later text from reaching back:
//   - reference links: a block showing bracketed text that is not a link
//     ("[docs]", "[^1]") may still become one when its definition arrives
//     later, so it and everything after it stay open; definitions in handed-
//     out blocks keep applying to the open rest;
//   - footnotes: a footnote reference or definition keeps everything from
//     its block on open, since footnotes render at the document's end.
// While the answer is open, trailing lines that start with "|" are held back
// until they form a table (its delimiter row has arrived), so raw table
// syntax never flashes as a paragraph.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "markdown/renderer.hpp"

struct cmark_node;

namespace dovrel::markdown {

/// Whether code blocks carry their number (counted in document order,
/// nested ones included, as `CodeBlocks` counts them) in the margin of
/// their first line, dim. Only top-level code blocks show it.
enum class CodeNumbers { Hidden, Shown };

/// `blocks` as one rendering: joined with a blank line between them, as
/// `Renderer::Render` separates top-level blocks.
std::string JoinBlocks(const std::vector<std::string>& blocks);

class StreamDocument {
 public:
  /// Fails like `Renderer::New`.
  static Result<StreamDocument> New(Options options, CodeNumbers numbers = CodeNumbers::Hidden);

  /// Adds the next piece of the answer.
  void Append(std::string_view piece);
  /// The answer is complete: everything not yet handed out becomes final.
  void End();

  /// The renderings of the blocks that became final since the last call, in
  /// order, none empty. Each block is handed out once.
  std::vector<std::string> TakeFinal();
  /// The rendering of what has not been handed out (held-back table lines
  /// left out while the answer is open); "" once everything is final.
  const std::string& Open();

  /// Renders what is not yet final with new options (a new width): blocks
  /// handed out stay as they were.
  Result<> Reset(Options options);

  /// The whole answer so far, as appended.
  const std::string& Text() const { return text_; }
  bool Ended() const { return ended_; }

 private:
  // A top-level block of a parse and its first byte in the text parsed
  // (npos where cmark left the line unset, as for a paragraph a table
  // splits off).
  struct Block {
    cmark_node* node;
    std::size_t start;
  };

  StreamDocument(Renderer renderer, Options options, CodeNumbers numbers)
      : renderer_(std::move(renderer)), options_(std::move(options)), numbers_(numbers) {}

  // The top-level blocks of `document`, parsed from `parsed`, that lie after
  // its first `prefix_size` bytes, with starts counted from there.
  static std::vector<Block> BlocksOf(cmark_node* document, std::string_view parsed, std::size_t prefix_size);

  // Finds the blocks that became final and renders them; settles what the
  // open rendering shows. Runs once per change of the text.
  void Advance();
  // Renders `source` (whole top-level blocks) with the definitions handed out earlier.
  std::string RenderWithDefinitions(std::string_view source);
  // Nothing arriving later can change how `source` (whole blocks, next in
  // line) renders: every bracket in it is a link already, resolved by the
  // definitions before it (the first definition of a label wins), and it
  // holds no footnote.
  bool Settled(std::string_view source) const;
  // Hands out the next `size` bytes of the text: the whole final `blocks`.
  void Commit(std::size_t size, std::span<const Block> blocks);
  // Lays out `open` (the text not handed out, less held-back lines), whose
  // `blocks` start `offset` bytes into the rest.
  void RenderOpen(std::string_view open, std::span<const Block> blocks, std::size_t offset);
  // `rendering` of `blocks` with its code block's number when it is one;
  // counts their code blocks into `code_blocks`.
  std::string Numbered(std::string rendering, std::span<const Block> blocks, int& code_blocks) const;
  void SetDefinitions(std::string definitions);

  Renderer renderer_;
  Options options_;
  CodeNumbers numbers_;
  int code_blocks_ = 0;  // in the blocks handed out
  std::string text_;
  std::size_t committed_ = 0;  // bytes of `text_` handed out
  bool ended_ = false;
  bool stale_ = false;              // the text changed since the last `Advance`
  std::vector<std::string> final_;  // rendered, not yet taken
  std::string open_;
  // Handed-out source that may define link references, each part closed by
  // a separator, and its own rendering (to be cut off again).
  std::string definitions_;
  std::string definitions_rendering_;
};

}  // namespace dovrel::markdown
