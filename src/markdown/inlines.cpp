#include "markdown/inlines.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "markdown/cmark_tree.hpp"
#include "style/style.hpp"

namespace dovrel::markdown {
namespace {

// Autolinks show their address as their text; repeating it adds nothing.
bool TextIsAddress(std::string_view text, std::string_view url) {
  if (text == url) return true;
  for (const std::string_view scheme : {"mailto:", "http://", "https://"}) {
    if (url.starts_with(scheme) && url.substr(scheme.size()) == text) return true;
  }
  return false;
}

// The styling state of the inline walk: what encloses the current node.
class InlineWalk {
 public:
  InlineWalk(Look base, StyledText& out) : base_(base), out_(out) {}

  void Visit(cmark_node* node, bool enter) {
    switch (KindOf(node)) {
      case NodeKind::Text:
        out_.Append(CleanInline(LiteralOf(node)), Current());
        break;
      case NodeKind::Code:
        out_.Append(CleanInline(LiteralOf(node)), Current().In(Color::InlineCode));
        break;
      case NodeKind::HtmlInline:
        out_.Append(CleanInline(LiteralOf(node)), Current().In(Color::Html));
        break;
      case NodeKind::SoftBreak:
        out_.Append(" ", Current());
        break;
      case NodeKind::LineBreak:
        out_.Append("\n", base_);
        break;
      case NodeKind::Emph:
        emphasis_ += enter ? 1 : -1;
        break;
      case NodeKind::Strong:
        strong_ += enter ? 1 : -1;
        break;
      case NodeKind::Strikethrough:
        strike_ += enter ? 1 : -1;
        break;
      case NodeKind::Link:
        Link(node, enter);
        break;
      case NodeKind::Image:
        Image(node, enter);
        break;
      case NodeKind::FootnoteReference:  // visited on entry and exit
        if (enter) out_.Append(FootnoteMark(node), Current().In(Color::Link));
        break;
      default:
        break;
    }
  }

 private:
  Look Current() const {
    Look look = base_;
    if (emphasis_ > 0) look = look.With(attr::kItalic);
    if (strong_ > 0) look = look.With(attr::kBold);
    if (strike_ > 0) look = look.With(attr::kStrike);
    if (images_ > 0) return look.In(Color::Image);
    if (!links_.empty()) return look.In(Color::Link).With(attr::kUnderline);
    return look;
  }

  void Link(cmark_node* node, bool enter) {
    if (enter) {
      links_.push_back(out_.Text().size());
      return;
    }
    const std::size_t start = links_.back();
    links_.pop_back();
    const std::string url = CleanInline(UrlOf(node));
    const std::string_view text = std::string_view(out_.Text()).substr(start);
    if (url.empty() || TextIsAddress(text, url)) return;
    if (text.empty()) {
      out_.Append(url, Current().In(Color::Link).With(attr::kUnderline));
      return;
    }
    AppendAddress(url);
  }

  void Image(cmark_node* node, bool enter) {
    if (enter) {
      out_.Append("Image: ", Current().In(Color::Image));
      ++images_;
      return;
    }
    --images_;
    const std::string url = CleanInline(UrlOf(node));
    if (!url.empty()) AppendAddress(url);
  }

  void AppendAddress(std::string_view url) {
    const Look look = base_.In(Color::LinkUrl);
    out_.Append(" (", look);
    out_.Append(url, look);
    out_.Append(")", look);
  }

  Look base_;
  StyledText& out_;
  int emphasis_ = 0;
  int strong_ = 0;
  int strike_ = 0;
  int images_ = 0;
  std::vector<std::size_t> links_;  // where each open link's text starts
};

// Calls `visit(node, entering)` for every node under `root`, root excluded.
template <class Visit>
void Walk(cmark_node* root, Visit visit) {
  const IterPtr iter(cmark_iter_new(root));
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    if (node != root) visit(node, event == CMARK_EVENT_ENTER);
  }
}

}  // namespace

std::string CleanInline(std::string_view text) {
  std::string clean = style::Sanitize(text, /*keep_newlines=*/true);
  std::replace_if(clean.begin(), clean.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
  return clean;
}

std::string FootnoteMark(cmark_node* reference) { return "[" + CleanInline(LiteralOf(reference)) + "]"; }

void AppendInlines(cmark_node* parent, Look base, StyledText& out) {
  InlineWalk walk(base, out);
  Walk(parent, [&](cmark_node* node, bool enter) { walk.Visit(node, enter); });
}

void AppendPlainText(cmark_node* node, Look base, StyledText& out) {
  Walk(node, [&](cmark_node* child, bool enter) {
    const NodeKind kind = KindOf(child);
    const bool separator = enter ? (kind == NodeKind::SoftBreak || kind == NodeKind::LineBreak)
                                 : IsBlock(child);
    if (separator) {
      if (!out.Empty() && out.Text().back() != ' ') out.Append(" ", base);
    } else if (enter && kind == NodeKind::FootnoteReference) {
      out.Append(FootnoteMark(child), base);
    } else if (enter) {
      out.Append(CleanInline(LiteralOf(child)), base);
    }
  });
}

std::uint64_t LinkFingerprint(cmark_node* node) {
  std::uint64_t hash = 14695981039346656037ull;
  if (KindOf(node) == NodeKind::FootnoteDefinition) hash ^= static_cast<std::uint64_t>(FootnoteNumber(node));
  const std::hash<std::string_view> hasher;
  Walk(node, [&](cmark_node* child, bool enter) {
    const cmark_node_type type = cmark_node_get_type(child);
    if (enter && type == CMARK_NODE_FOOTNOTE_REFERENCE) {  // numbered by the whole answer
      hash = (hash ^ hasher(LiteralOf(child))) * 1099511628211ull;
    }
    if (!enter || (type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE)) return;
    for (const std::string_view part : {UrlOf(child), TitleOf(child)}) {
      hash = (hash ^ hasher(part)) * 1099511628211ull;
    }
  });
  return hash;
}

}  // namespace dovrel::markdown
