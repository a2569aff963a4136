#include "api/json.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/utf8.hpp"

namespace dovrel::api {

namespace {

// The escape of each byte below 0x20 and of the two that JSON quotes; empty
// for a byte that goes as it is.
constexpr std::array<std::string_view, 256> kEscapes = [] {
  std::array<std::string_view, 256> out{};
  constexpr std::array<std::string_view, 32> kControl = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  for (std::size_t b = 0; b < kControl.size(); ++b) out[b] = kControl[b];
  out['"'] = "\\\"";
  out['\\'] = "\\\\";
  return out;
}();

// Where the first byte at or after `i` that needs a look is, or the end:
// one that is not ASCII, a control character, or one JSON quotes. Sixteen
// bytes at a time (the compiler's vectors), as most of a conversation's
// text goes as it is.
inline std::size_t PlainEnd(std::string_view s, std::size_t i) {
  using Block = unsigned char __attribute__((vector_size(16)));
  using Words = std::array<std::uint64_t, 2>;
  for (; i + sizeof(Block) <= s.size(); i += sizeof(Block)) {
    Block b;
    std::memcpy(&b, s.data() + i, sizeof b);
    // Each byte of the mask is 0xFF where the text's byte needs a look.
    const auto mask = (b < 0x20) | (b >= 0x80) | (b == '"') | (b == '\\');
    Words words;
    std::memcpy(words.data(), &mask, sizeof words);
    if (words[0] != 0) return i + static_cast<std::size_t>(std::countr_zero(words[0])) / 8;
    if (words[1] != 0) return i + 8 + static_cast<std::size_t>(std::countr_zero(words[1])) / 8;
  }
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
    ++i;
  }
  return i;
}

// The most writing byte `b` adds: a control byte at its longest escape.
constexpr unsigned ExtraBound(unsigned char b) { return (b < 0x20 ? 5U : 0U) + (b == '"') + (b == '\\'); }

}  // namespace

std::size_t StringSizeBound(std::string_view text) {
  // In blocks whose count fits a byte (48 bytes of at most 5 each), which
  // the compiler counts many bytes at a time: a long conversation is
  // megabytes of text.
  constexpr std::size_t kBlock = 48;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t extra = 0;
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    std::uint8_t block = 0;
    for (std::size_t k = 0; k < kBlock; ++k) block = static_cast<std::uint8_t>(block + ExtraBound(bytes[i + k]));
    extra += block;
  }
  for (; i < text.size(); ++i) extra += ExtraBound(bytes[i]);
  return text.size() + extra + 2;
}

void AppendString(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.reserve(start + text.size() + 2);
  out += '"';
  std::size_t run = 0;  // where the bytes not yet copied begin
  for (std::size_t i = PlainEnd(text, 0); i < text.size(); i = PlainEnd(text, i)) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      char32_t cp = 0;
      const std::size_t len = Utf8SequenceLength(text, i, cp);
      if (len == 0) {
        // Which bytes one U+FFFD stands for is nlohmann's rule: its own
        // writer does this rare string, so the two never differ.
        out.resize(start);
        out += nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        return;
      }
      i += len;
      continue;
    }
    if (const std::string_view escape = kEscapes[b]; !escape.empty()) {
      out.append(text, run, i - run);
      out += escape;
      run = i + 1;
    }
    ++i;
  }
  out.append(text, run);
  out += '"';
}

namespace json_detail {

std::string CleanMessage(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace json_detail

}  // namespace dovrel::api
