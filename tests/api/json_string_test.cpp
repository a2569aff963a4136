#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "api/json.hpp"

namespace dovrel::api {
namespace {

// What nlohmann's own writer makes of `text`: the bytes every request and
// conversation file had before strings were written one by one.
std::string DocumentWriter(std::string_view text) {
  return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

TEST(AppendStringTest, WritesWhatTheDocumentWriterWrites) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"empty", "", R"("")"},
      {"plain", "hello world", R"("hello world")"},
      {"quote and backslash", R"(say "hi" \ back)", R"("say \"hi\" \\ back")"},
      {"short escapes", "a\bb\fc\nd\re\tf", R"("a\bb\fc\nd\re\tf")"},
      {"other control bytes", std::string("\x00\x01\x0b\x1f", 4), R"("\u0000\u0001\u000b\u001f")"},
      {"delete stays",
       "a\x7f"
       "b",
       "\"a\x7f"
       "b\""},
      {"slash stays", "a/b", R"("a/b")"},
      {"two to four byte UTF-8", "é ✓ 日本 🚀", "\"é ✓ 日本 🚀\""},
      {"escape at the very end", "line\n", R"("line\n")"},
      {"escape at the very start", "\"quoted", R"("\"quoted")"},
      {"a stray byte", "caf\xe9!", "\"caf\xef\xbf\xbd!\""},
      {"a cut sequence at the end", "ok \xe2\x9c", "\"ok \xef\xbf\xbd\""},
      {"an overlong form", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"a surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
      {"escapes before a stray byte", "\"\n\xff", "\"\\\"\\n\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    std::string out = "[";  // appended to what is there, never replacing it
    AppendString(out, c.text);
    EXPECT_EQ(out, "[" + c.want) << c.name;
    EXPECT_EQ(out.substr(1), DocumentWriter(c.text)) << c.name;
  }
}

TEST(AppendStringTest, EveryByteAloneAndInsideTextMatchesTheDocumentWriter) {
  for (int b = 0; b < 256; ++b) {
    const std::string alone(1, static_cast<char>(b));
    for (const std::string& text : {alone, "x" + alone + "y", "é" + alone + "✓"}) {
      std::string out;
      AppendString(out, text);
      EXPECT_EQ(out, DocumentWriter(text)) << "byte " << b;
    }
  }
}

// Plain text is passed over a block at a time: a byte that needs a look is
// found wherever in the block it falls, beside neighbours of every kind.
TEST(AppendStringTest, EveryByteAtEveryPlaceOfALongRunMatchesTheDocumentWriter) {
  for (int b = 0; b < 256; ++b) {
    for (std::size_t at = 0; at <= 16; ++at) {
      for (const char around : {'a', '\x7f', ' ', '!'}) {
        const std::string text = std::string(at, around) + static_cast<char>(b) + std::string(20 - at, around);
        std::string out;
        AppendString(out, text);
        EXPECT_EQ(out, DocumentWriter(text)) << "byte " << b << " at " << at << " among " << int{around};
      }
    }
  }
}

// The bound sizes the buffers long texts are written into: below the
// written size, the buffer grows and holds its text twice for a moment.
TEST(StringSizeBoundTest, NeverBelowWhatIsWrittenAndExactForTextWithoutControlBytes) {
  struct Case {
    const char* name;
    std::string text;
    bool exact;  // nothing in it is counted at more than it takes
  };
  const Case cases[] = {
      {"empty", "", true},
      {"plain", "hello world", true},
      {"quote and backslash", R"(say "hi" \ back)", true},
      {"UTF-8", "é ✓ 日本 🚀", true},
      {"short escapes", "a\bb\fc\nd\re\tf", false},
      {"other control bytes", std::string("\x00\x01\x0b\x1f", 4), true},
      {"all of them", std::string(64, '\n') + "\"\\\x01", false},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendString(out, c.text);
    EXPECT_GE(StringSizeBound(c.text), out.size()) << c.name;
    if (c.exact) {
      EXPECT_EQ(StringSizeBound(c.text), out.size()) << c.name;
    }
  }
  for (int b = 0; b < 128; ++b) {  // the bytes that are UTF-8 alone
    const std::string text = "x" + std::string(1, static_cast<char>(b)) + "y";
    std::string out;
    AppendString(out, text);
    EXPECT_GE(StringSizeBound(text), out.size()) << "byte " << b;
  }
}

}  // namespace
}  // namespace dovrel::api
