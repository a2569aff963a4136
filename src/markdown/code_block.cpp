// Fenced and indented code: highlighted by the fence's language, set off by
// a gutter and headed by the language's name, tabs expanded, and long lines
// wrapped or clipped without losing colour. A wrapped line breaks after a
// space or a punctuation mark near the edge where there is one, and its
// continuation rows have a dim "↪" in the gutter. The gutter is the only
// thing added to a line: nothing trails the code, so copied lines stay as
// written (the copy command reads the source, not these rows).

#include <algorithm>

#include "markdown/blocks.hpp"
#include "markdown/cmark_tree.hpp"
#include "markdown/highlight.hpp"
#include "markdown/text_chars.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

constexpr int kCodeIndent = 2;  // the gutter and a space
constexpr int kTabStop = 4;
constexpr std::string_view kGutter = "▎";
constexpr std::string_view kContinued = "↪";

// How far back from the edge a wrapped line looks for a place to break: a
// quarter of the width, at most 16 cells. Further back, a break there would
// leave most of the row empty, and the line is cut at the edge instead.
int BreakReach(int width) { return std::clamp(width / 4, 1, 16); }

// A code line can break after a blank or a mark that ends a token.
bool BreaksAfter(char c) { return std::string_view(" ,;:.)]}>=+-*/|&").find(c) != std::string_view::npos; }

// `plain` cut into rows of at most `width` cells, each break after a blank
// or punctuation within reach of the edge, else at the edge; into `spans`
// (emptied first).
void BreakCode(std::string_view plain, int width, std::vector<Span>& spans) {
  spans.clear();
  std::size_t begin = 0;
  for (;;) {
    const std::string_view rest = plain.substr(begin);
    const std::size_t fit = FitCells(rest, width);
    if (fit >= rest.size() || fit == 0) {
      spans.push_back(Span{begin, plain.size(), CellWidth(rest)});
      return;
    }
    std::size_t cut = fit;
    for (std::size_t at = fit; at > 1 && CellWidth(rest.substr(at - 1, fit - at + 1)) <= BreakReach(width); --at) {
      if (BreaksAfter(rest[at - 1])) {  // an ASCII byte: `at` starts a character
        cut = at;
        break;
      }
    }
    spans.push_back(Span{begin, begin + cut, CellWidth(rest.substr(0, cut))});
    begin += cut;
  }
}

// The language named by the fence's info string (its first word), cleaned
// for the screen; empty when there is none.
std::string LanguageLabel(std::string_view info) {
  const std::size_t end = info.find_first_of(" \t{");
  return style::Sanitize(info.substr(0, end), /*keep_newlines=*/false);
}

// Appends `piece` of the code to `out`, expanding tabs to the next tab stop
// of the current line (which starts at `line_start` in `out`); in `ascii`
// code a byte is a cell.
void AppendCode(std::string_view piece, Look look, std::size_t line_start, bool ascii, StyledText& out) {
  while (!piece.empty()) {
    const std::size_t tab = piece.find('\t');
    out.Append(piece.substr(0, tab), look);
    if (tab == std::string_view::npos) return;
    const std::string_view line = std::string_view(out.Text()).substr(line_start);
    const int column = ascii ? static_cast<int>(line.size()) : CellWidth(line);
    out.Append(std::string(static_cast<std::size_t>(kTabStop - column % kTabStop), ' '), look);
    piece.remove_prefix(tab + 1);
  }
}

// Writes the code with its tokens' colours to `out`, and where each of its
// lines lies in it to `lines` (emptied first).
void Colour(std::string_view code, const std::vector<Token>& tokens, bool ascii, StyledText& out,
            std::vector<std::pair<std::size_t, std::size_t>>& lines) {
  lines.clear();
  auto token = tokens.begin();
  std::size_t pos = 0;
  while (pos <= code.size()) {
    const std::size_t newline = std::min(code.find('\n', pos), code.size());
    const std::size_t line_start = out.Text().size();
    while (pos < newline) {
      while (token != tokens.end() && token->end <= pos) ++token;
      std::size_t stop = newline;
      TokenKind kind = TokenKind::Plain;
      if (token != tokens.end() && token->begin <= pos) {
        stop = std::min<std::size_t>(stop, token->end);
        kind = token->kind;
      } else if (token != tokens.end()) {
        stop = std::min<std::size_t>(stop, token->begin);
      }
      AppendCode(code.substr(pos, stop - pos), Look{ColorFor(kind), 0}, line_start, ascii, out);
      pos = stop;
    }
    lines.emplace_back(line_start, out.Text().size());
    pos = newline + 1;
  }
}

// Printable ASCII, line breaks and tabs: what cleaning code leaves as it is.
bool IsCleanCode(std::string_view s) { return IsPlainAscii(s, /*line_break=*/true, /*tab=*/true); }

}  // namespace

void BlockRenderer::CodeBlock(cmark_node* node, const Frame& frame, Lines& out) const {
  std::string_view code = LiteralOf(node);
  std::string cleaned;
  // Clean code, nearly all there is, is ASCII: a byte is a cell, and a line
  // that fits needs no measuring.
  const bool ascii = IsCleanCode(code);
  if (!ascii) code = cleaned = style::Sanitize(code, /*keep_newlines=*/true);
  while (!code.empty() && code.back() == '\n') code.remove_suffix(1);
  const Language* language = FindLanguage(FenceInfoOf(node));
  const std::vector<Token> tokens = language != nullptr ? Tokenize(code, *language) : std::vector<Token>{};
  StyledText& coloured = FreshText();
  Colour(code, tokens, ascii, coloured, code_lines_);

  const bool gutter = frame.width > 2 * kCodeIndent;
  const int indent = gutter ? kCodeIndent : 0;
  const int inner = frame.width - indent;
  if (code_bar_.empty()) {
    code_bar_ = Paint(kGutter, Look{Color::CodeFrame, 0});
    code_continued_ = Paint(kContinued, Look{Color::CodeFrame, attr::kFaint});
  }
  const std::string_view bar = gutter ? std::string_view(code_bar_) : std::string_view();
  const std::string_view continued = gutter ? std::string_view(code_continued_) : std::string_view();
  if (const std::string label = LanguageLabel(FenceInfoOf(node)); gutter && !label.empty()) {
    const std::string_view shown = std::string_view(label).substr(0, FitCells(label, inner));
    std::string& line = out.Begin();
    line += bar;
    line += ' ';
    PaintTo(line, shown, Look{Color::CodeFrame, attr::kItalic});
    out.End(indent + CellWidth(shown));
  }
  const std::string_view all = coloured.Text();
  std::vector<Span>& spans = spans_;
  for (const auto& [begin, end] : code_lines_) {
    const std::string_view plain = all.substr(begin, end - begin);
    if (ascii && plain.size() <= static_cast<std::size_t>(inner)) {
      spans.assign(1, Span{0, plain.size(), static_cast<int>(plain.size())});
    } else if (code_overflow_ == CodeOverflow::Clip) {
      BreakCells(plain, inner, spans);
      spans.resize(1);
    } else {
      BreakCode(plain, inner, spans);
    }
    for (const Span& span : spans) {
      std::string& line = out.Begin();
      line += &span == spans.data() ? bar : continued;
      if (span.width > 0) {
        if (gutter) line += ' ';
        coloured.Emit(begin + span.begin, begin + span.end, ink_, line);
      }
      out.End(span.width > 0 ? indent + span.width : gutter ? 1 : 0);
    }
  }
}

}  // namespace dovrel::markdown
