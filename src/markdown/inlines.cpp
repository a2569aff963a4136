/*
 * Flattens a cmark subtree into styled text. `Walk` yields the nodes in document order, and
 * `InlineWalk` keeps track of the emphasis, images and links around the current node, from which
 * each piece of text gets its look. Links and images append their address on exit, when their text
 * is complete. `AppendPlainText` and `LinkFingerprint` use the same walk with visitors of their
 * own, one keeping the bare text, the other hashing what link and footnote definitions elsewhere
 * can change.
 */
#include "markdown/inlines.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "markdown/cmark_tree.hpp"
#include "markdown/text_chars.hpp"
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

// The nodes cmark reports only on entry (see cmark_iter_next).
bool IsLeaf(cmark_node* node) {
  switch (cmark_node_get_type(node)) {
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_THEMATIC_BREAK:
    case CMARK_NODE_CODE_BLOCK:
    case CMARK_NODE_TEXT:
    case CMARK_NODE_SOFTBREAK:
    case CMARK_NODE_LINEBREAK:
    case CMARK_NODE_CODE:
    case CMARK_NODE_HTML_INLINE:
      return true;
    // Extension nodes such as strikethrough and tables, and footnote references, land here and get
    // an exit event even without children.
    default:
      return false;
  }
}

// Calls `visit(node, entering)` for every node under `root`, root excluded,
// in the order and with the events of a cmark iterator, which would cost an
// allocation per paragraph and cell. Iterative: nesting is the answer's.
template <class Visit>
void Walk(cmark_node* root, Visit visit) {
  // Emphasis around one text gives three events: emphasis in, text, emphasis out. A childless
  // container still gets both of its own.
  cmark_node* node = cmark_node_first_child(root);
  while (node != nullptr) {
    visit(node, true);
    const bool leaf = IsLeaf(node);
    if (cmark_node* child = leaf ? nullptr : cmark_node_first_child(node); child != nullptr) {
      node = child;
      continue;
    }
    if (!leaf) visit(node, false);
    while (node != nullptr && cmark_node_next(node) == nullptr) {  // leave finished containers
      node = cmark_node_parent(node);
      // Stopping at `root` keeps the walk from going on to the siblings of `root`.
      if (node == root) {
        node = nullptr;
      } else {
        visit(node, false);
      }
    }
    if (node != nullptr) node = cmark_node_next(node);
  }
}

// Appends `text` as CleanInline leaves it. Printable ASCII, nearly all of an
// answer, needs no cleaning and no copy.
void AppendClean(std::string_view text, Look look, StyledText& out) {
  if (IsPlainAscii(text)) {
    out.Append(text, look);
  } else {
    out.Append(CleanInline(text), look);
  }
}

// The styling state of the inline walk: what encloses the current node.
class InlineWalk {
 public:
  InlineWalk(Look base, StyledText& out) : base_(base), out_(out) {}

  // Leaves are not tested for `enter` because `Walk` reports them once; a container that appends
  // text must test it, or the text would come out twice.
  void Visit(cmark_node* node, bool enter) {
    switch (KindOf(node)) {
      case NodeKind::Text:
        AppendClean(LiteralOf(node), Current(), out_);
        break;
      case NodeKind::Code:
        AppendClean(LiteralOf(node), Current().In(Color::InlineCode), out_);
        break;
      case NodeKind::HtmlInline:
        AppendClean(LiteralOf(node), Current().In(Color::Html), out_);
        break;
      case NodeKind::SoftBreak:
        out_.Append(" ", Current());
        break;
      case NodeKind::LineBreak:
        out_.Append("\n", base_);
        break;
      case NodeKind::Emph:
        // A count rather than a flag: with emphasis inside emphasis, the inner exit must not end
        // the outer one.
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
    // Tested before links, so an image inside a link has the image colour and gets no link
    // underline.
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
    // Looks into the text of `out_`, so it is read only before the next Append, which may move
    // that text.
    const std::string_view text = std::string_view(out_.Text()).substr(start);
    if (url.empty() || TextIsAddress(text, url)) return;
    if (text.empty()) {
      // This link is off the stack by now, so `Current` no longer adds its look and it is put on
      // here.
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

  // Starts from `base_`, not `Current`, so the bold or underline of an enclosing span does not run
  // on into the address. A link "docs" to "a.html" becomes "docs (a.html)".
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
    const bool separator = enter ? (kind == NodeKind::SoftBreak || kind == NodeKind::LineBreak) : IsBlock(child);
    if (separator) {
      // No leading and no double space: a paragraph and the list item around it end one after the
      // other, yet add one space.
      if (!out.Empty() && out.Text().back() != ' ') out.Append(" ", base);
    } else if (enter && kind == NodeKind::FootnoteReference) {
      out.Append(FootnoteMark(child), base);
    } else if (enter) {
      AppendClean(LiteralOf(child), base, out);
    }
  });
}

std::uint64_t LinkFingerprint(cmark_node* node) {
  std::uint64_t hash = 14695981039346656037ull;
  // A definition's own number is part of what it shows, so renumbering has to change the hash.
  if (KindOf(node) == NodeKind::FootnoteDefinition) hash ^= static_cast<std::uint64_t>(FootnoteNumber(node));
  const std::hash<std::string_view> hasher;
  Walk(node, [&](cmark_node* child, bool enter) {
    const cmark_node_type type = cmark_node_get_type(child);
    if (enter && type == CMARK_NODE_FOOTNOTE_REFERENCE) {  // numbered by the whole answer
      hash = (hash ^ hasher(LiteralOf(child))) * 1099511628211ull;
    }
    if (!enter || (type != CMARK_NODE_LINK && type != CMARK_NODE_IMAGE)) return;
    for (const std::string_view part : {UrlOf(child), TitleOf(child)}) {
      // Multiplying after each xor makes the order count. `std::hash` is only consistent within
      // one run of the program, so the result must not be stored for another.
      hash = (hash ^ hasher(part)) * 1099511628211ull;
    }
  });
  return hash;
}

}  // namespace dovrel::markdown
