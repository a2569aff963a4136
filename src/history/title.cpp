#include <fmt/format.h>
#include <utf8proc.h>

#include "core/utf8.hpp"
#include "history/history.hpp"

namespace dovrel::history {

namespace {

constexpr std::size_t kTitleMax = 60;

// White space as Unicode defines it (what a user would call a blank,
// including line breaks, no-break and ideographic spaces).
bool IsSpace(char32_t cp) {
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85) return true;
  const auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

// The words of `text` joined by single spaces, their length in code points,
// and where the first kTitleMax - 1 code points end.
struct Collapsed {
  std::string text;
  std::size_t cps = 0;
  std::size_t cut = std::string::npos;
};

Collapsed Collapse(std::string_view text) {
  Collapsed out;
  bool pending_space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t n = Utf8SequenceLength(text, i, cp);
    if (n == 0) {  // a stray byte stands for itself, as one character
      n = 1;
      cp = 0xFFFD;
    }
    if (IsSpace(cp)) {
      pending_space = !out.text.empty();
    } else {
      if (pending_space) {
        out.text += ' ';
        if (++out.cps == kTitleMax - 1) out.cut = out.text.size();
        pending_space = false;
      }
      out.text.append(text.substr(i, n));
      if (++out.cps == kTitleMax - 1) out.cut = out.text.size();
    }
    i += n;
  }
  return out;
}

}  // namespace

std::string ShortTitle(std::string_view text) {
  Collapsed c = Collapse(text);
  if (c.cps <= kTitleMax) return std::move(c.text);
  c.text.resize(c.cut);
  return c.text + "…";
}

std::string Title(const std::vector<api::Message>& messages) {
  for (const api::Message& m : messages) {
    if (m.role == "user") return ShortTitle(m.content);
  }
  return "untitled";
}

std::string GivenTitle(const Session& s) { return s.title == Title(s.messages) ? std::string() : s.title; }

std::string Ago(Time t) {
  using namespace std::chrono;
  // In whole seconds: nanosecond points centuries apart (a file claiming
  // 1700) would overflow their difference.
  return AgoOf(floor<seconds>(system_clock::now()) - floor<seconds>(t));
}

std::string AgoOf(std::chrono::seconds elapsed) {
  using namespace std::chrono;
  if (elapsed < minutes{1}) return "just now";
  if (elapsed < hours{1}) return fmt::format("{}m ago", duration_cast<minutes>(elapsed).count());
  if (elapsed < hours{24}) return fmt::format("{}h ago", duration_cast<hours>(elapsed).count());
  return fmt::format("{}d ago", duration_cast<days>(elapsed).count());
}

}  // namespace dovrel::history
