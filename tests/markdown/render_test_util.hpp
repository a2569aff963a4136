// Helpers shared by the renderer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "markdown/renderer.hpp"

namespace dovrel::markdown::testing {

inline Renderer MakeRenderer(int width, style::Profile profile = style::Profile::NoColor, int margin = 0,
                             CodeOverflow overflow = CodeOverflow::Wrap) {
  auto renderer = Renderer::New({.width = width, .margin = margin, .profile = profile, .code_overflow = overflow});
  EXPECT_TRUE(renderer.has_value()) << (renderer ? "" : renderer.error().Message());
  return std::move(*renderer);
}

inline std::string RenderPlain(std::string_view markdown, int width, int margin = 0) {
  Renderer renderer = MakeRenderer(width, style::Profile::NoColor, margin);
  auto out = renderer.Render(markdown);
  EXPECT_TRUE(out.has_value());
  return out.value_or("");
}

inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    lines.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) return lines;
    start = nl + 1;
  }
}

/// A document with every element the renderer knows, code in several
/// languages, wide characters and emoji.
inline std::string RichDocument() {
  return R"(# Release notes ✨

Intro paragraph with *emphasis*, **strong**, ***both***, `inline code`, ~~gone~~,
a [link](https://example.com/a/very/long/path/that/keeps/going?with=query&and=more "Title"),
an autolink https://www.example.org/path and www.example.net, plus 日本語のテキスト and emoji 🎉🚀.
A hard break follows\
and continues. Reference: [the docs][docs].

## Lists

- first item
- second item with a rather long sentence that will certainly need wrapping at narrow widths
  - nested bullet
    1. deep ordered
    2. another
- [ ] open task
- [x] finished task

9. nine
10. ten

   loose paragraph inside ten

> Quoted **text** with a `code span`.
>
> > Nested quote with a very long line that should wrap inside both quote bars nicely.

---

```python
@decorator
def compute(values: list[int]) -> int:
    """Docstring."""
    return sum(v * 2 for v in values)  # doubled
```

```go
func main() {
	fmt.Println("tab-indented", 0x2A, `raw`)
}
```

```
no language, a line that is definitely longer than the narrowest width we test with here
```

| Column | Number | Description |
|:-------|-------:|:-----------:|
| alpha | 1 | short |
| beta 日本 | 12345 | a much longer description that must wrap when the table is squeezed |

![diagram of the flow](https://example.com/flow.png)

<details><summary>raw html</summary></details>

###### Small heading

[docs]: https://docs.example.com/guide
)";
}

// Pieces of Markdown that make cmark change its mind as text arrives
// (setext underlines, tables taking a paragraph's last line, lazy lines, late
// and early definitions, footnotes, CR line ends): random documents are
// stitched from them.
inline std::vector<std::string> ChangingFragments() {
  return {
      "# H\n",
      "para [a] text\n",
      "[a]: /x\n",
      "[b]: /y \"t\"\n",
      "- item\n",
      "  - sub [b]\n",
      "1. one\n",
      "2) two\n",
      "\n",
      "\n\n",
      "> quote\n",
      "lazy line\n",
      "---\n",
      "===\n",
      "```py\nx = 1\n",
      "```\n",
      "    code\n",
      "| a | b |\n",
      "|---|---|\n",
      "| 1 | [a] |\n",
      "<div>\n",
      "</div>\n",
      "*em* **st** ~~s~~ `c`\n",
      "- [ ] task\n",
      "![i](p)\n",
      "[a]\n",
      "text\\\n",
      "www.x.com\n",
      "\t- tab\n",
      "  > nested\n",
      "Title\n",
      "a\r\nb\r",
      "*open em\n",
      "close* end\n",
      "[a][b]\n",
      "10. ten\n",
      "~~~\n",
      "[a]:\n/url\n",
      "note[^1]\n",
      "[^1]: the note\n",
      "plain words here\n",
      "[c]: /z\n\nuses [c] and [a]\n",
      "<!-- c -->\n",
      "- [x] done\n",
  };
}

}  // namespace dovrel::markdown::testing
