// Inline content (text, emphasis, code spans, links, images) flattened into
// styled text, and the other walks the renderer makes over a node's inlines.
#pragma once

#include <cmark-gfm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "markdown/ink.hpp"
#include "markdown/styled_text.hpp"

namespace dovrel::markdown {

/// Text from the answer made inert and single-line: control characters and
/// escape sequences become visible placeholders, tabs and line ends spaces.
std::string CleanInline(std::string_view text);

/// "[n]": how a footnote reference (and its definition) is marked.
std::string FootnoteMark(cmark_node* reference);

/// Appends the inline children of `parent` (a paragraph, heading or table
/// cell) to `out`, starting from the `base` look.
void AppendInlines(cmark_node* parent, Look base, StyledText& out);

/// Appends all text under `node`, blocks included, with no structure: the
/// last resort for blocks nested too deep or too narrow to lay out.
void AppendPlainText(cmark_node* node, Look base, StyledText& out);

/// A hash of every link and image destination and footnote number under
/// `node`, in order. The same block text renders differently only when a
/// definition elsewhere changes what its links point to or how its
/// footnotes are numbered, and that shows up here.
std::uint64_t LinkFingerprint(cmark_node* node);

}  // namespace dovrel::markdown
