// The conversation file's JSON: written and read message by message, it has
// to stay byte for byte what a JSON document of the whole wrote, and read
// every file the document reader read, the same way.
#include "history/codec.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "history/local_time.hpp"

namespace dovrel::history {
namespace {

using namespace std::chrono;
using nlohmann::ordered_json;

// The file as a document of the whole conversation writes it: the bytes
// every conversation file had before.
std::string DocumentText(const Session& s) {
  ordered_json messages = ordered_json::array();
  for (const api::Message& m : s.messages) messages.push_back(ordered_json{{"role", m.role}, {"content", m.content}});
  // An ordered_json keeps members in the order they were added, so the assignments below fix the
  // order in the file.
  ordered_json j;
  j["id"] = s.id;
  j["title"] = s.title;
  j["model"] = s.model;
  j["cwd"] = s.cwd;
  j["updated"] = FormatLocal(s.updated);
  j["messages"] = std::move(messages);
  // Compact output, with text beyond ASCII left unescaped. The replace handler turns bytes that
  // are not UTF-8 into U+FFFD, where the default one would throw.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// What Encode writes, whole, and the sizes of the pieces it came in.
struct Written {
  std::string text;
  std::vector<std::size_t> pieces;
};

// Gathers what Encode hands to its callback. The callback accepts every piece, so a failure here
// comes from Encode itself.
Written Encoded(const Session& s) {
  Written out;
  auto done = Encode(s, [&out](std::string_view piece) -> Result<> {
    out.text += piece;
    out.pieces.push_back(piece.size());
    return {};
  });
  // ASSERT cannot be used in a function that returns a value, so a failed Encode is reported and
  // the text so far still goes back to the caller.
  EXPECT_TRUE(done) << done.error().Message();
  return out;
}

std::string EncodedText(const Session& s) { return Encoded(s).text; }

void ExpectSame(const Session& got, const Session& want, const std::string& name) {
  EXPECT_EQ(got.id, want.id) << name;
  EXPECT_EQ(got.title, want.title) << name;
  EXPECT_EQ(got.model, want.model) << name;
  EXPECT_EQ(got.cwd, want.cwd) << name;
  EXPECT_EQ(got.updated, want.updated) << name;
  // Leaves this function, not the calling test, when the counts differ; the indexing below depends
  // on it.
  ASSERT_EQ(got.messages.size(), want.messages.size()) << name;
  for (std::size_t i = 0; i < want.messages.size(); ++i) {
    EXPECT_EQ(got.messages[i].role, want.messages[i].role) << name << " message " << i;
    EXPECT_EQ(got.messages[i].content, want.messages[i].content) << name << " message " << i;
  }
}

struct Conversation {
  const char* name;
  Session session;
};

std::vector<Conversation> Conversations() {
  // ExpectSame compares updated exactly, so fractions have to survive the file: half a second
  // here, 123456789 nanoseconds in a later case.
  const Time at = sys_days{2026y / March / 5} + 14h + 7min + 9s + 500ms;
  const std::string attachment =
      "what does this do?\n\n--- file: src/main.cpp\n#include <cstdio>\nint main() {\n\tstd::puts(\"hi\\n\");\n}\n"
      "--- end of src/main.cpp";
  // Covers empty fields, text beyond ASCII, characters JSON must escape and control bytes. The
  // string with the NUL gives its length, 28, because a plain literal would end at the NUL.
  std::vector<Conversation> out = {
      {"no messages", {.id = "20260305-140709", .title = "", .model = "", .cwd = "", .updated = at, .messages = {}}},
      {"one turn",
       {.id = "20260305-140709",
        .title = "hello",
        .model = "swift",
        .cwd = "/home/ada/project",
        .updated = at,
        .messages = {{"user", "hello"}, {"assistant", "Hi! How can I help?"}}}},
      {"unicode everywhere",
       {.id = "20260305-140709",
        .title = "café ✓ 日本語 🚀",
        .model = "deepseek-chat",
        .cwd = "/home/zoë/projekt ünïcode",
        .updated = at,
        .messages = {{"user", "naïve ✓ 日本語 🚀 \u00a0 \u2028 end"}, {"assistant", "Ça marche — ✓"}}}},
      {"an attachment with quotes, tabs and breaks",
       {.id = "20260305-140709",
        .title = "what does this do?",
        .model = "swift",
        .cwd = "C:\\Users\\ada\\project",
        .updated = at,
        .messages = {{"user", attachment}, {"assistant", "```cpp\n\"quoted\" \\ back\r\n```"}}}},
      {"usage and control bytes in the text",
       {.id = "20260305-140709",
        .title = "usage",
        .model = "swift",
        .cwd = "/p",
        .updated = at,
        .messages = {{"user", R"(data: {"dovrel":{"prompt_tokens":12,"credits":3}})"},
                     {"assistant", std::string("bell \x07 nul \0 esc \x1b[31m del \x7f", 28)}}}},
      {"a given title and an answer cut short",
       {.id = "20260305-140709",
        .title = "My own title",
        .model = "swift",
        .cwd = "/p",
        .updated = sys_days{1999y / December / 31} + 23h + 59min + 59s + 123456789ns,
        .messages = {{"user", "first"}, {"assistant", "par"}, {"user", "second"}}}},
  };
  Session many{.id = "20260305-140709", .title = "many", .model = "swift", .cwd = "/p", .updated = at, .messages = {}};
  for (int i = 0; i < 200; ++i) {
    many.messages.push_back({"user", "question " + std::to_string(i) + " ✓"});
    // Lengths run from 0 to 199 * 37 = 7363 letters, so messages end at many different places in
    // the output.
    many.messages.push_back({"assistant", std::string(static_cast<std::size_t>(i) * 37, 'a') + "\n\"done\""});
  }
  out.push_back({"four hundred messages", std::move(many)});
  return out;
}

TEST(CodecTest, WritesTheBytesOfADocumentAndReadsThemBack) {
  for (const Conversation& c : Conversations()) {
    const std::string text = EncodedText(c.session);
    // Compared with the document as well as read back: if writer and reader shared a mistake, the
    // round trip alone would still pass.
    EXPECT_EQ(text, DocumentText(c.session)) << c.name;
    auto back = Decode(text);
    ASSERT_TRUE(back) << c.name;
    ExpectSame(*back, c.session, c.name);
    // Writing what was read must change nothing, so a conversation loaded and saved again keeps
    // its bytes.
    EXPECT_EQ(EncodedText(*back), text) << c.name;
  }
}

// A long conversation is never held whole as text: it leaves in pieces of
// about kEncodePiece, larger only by the one message that passed it.
TEST(CodecTest, ALongConversationIsWrittenInBoundedPieces) {
  Session s{.id = "20260305-140709", .title = "long", .model = "swift", .cwd = "/p", .updated = {}, .messages = {}};
  for (int i = 0; i < 3000; ++i) {
    s.messages.push_back({"user", "question " + std::to_string(i) + "\n\"why?\""});
    s.messages.push_back({"assistant", std::string(300, 'a') + "\n✓"});
  }
  const std::string huge(5 * kEncodePiece, 'x');
  // Index 1000 is the user message of round 500, so ordinary messages come both before and after
  // it. 'x' needs no escape, so its size in the file is known.
  s.messages[1000].content = huge;
  const Written w = Encoded(s);
  EXPECT_EQ(w.text, DocumentText(s));
  // The worst case is a piece almost full when the huge message arrives, plus 64 bytes for the
  // JSON around it.
  const std::size_t room = kEncodePiece + huge.size() + 64;  // the huge message's own piece
  EXPECT_GE(w.pieces.size(), w.text.size() / room);
  std::size_t over = 0;  // pieces larger than a full piece and one ordinary message
  for (std::size_t size : w.pieces) {
    EXPECT_LE(size, room);
    // An ordinary answer takes about 340 bytes: 300 letters, the escaped line break, the check
    // mark and the member names. 400 leaves some space above that.
    if (size > kEncodePiece + 400) ++over;
  }
  EXPECT_EQ(over, 1u);
}

TEST(CodecTest, AFailedPieceEndsTheWriting) {
  Session s{.id = "20260305-140709", .title = "t", .model = "swift", .cwd = "/p", .updated = {}, .messages = {}};
  // The text has to fill at least two pieces for the failure to be reached; this is over 400,000
  // bytes.
  for (int i = 0; i < 2000; ++i) s.messages.push_back({"assistant", std::string(200, 'a')});
  int pieces = 0;
  auto done = Encode(s, [&pieces](std::string_view /*piece*/) -> Result<> {
    if (++pieces == 2) return Fail("write: no space left on device");
    return {};
  });
  ASSERT_FALSE(done);
  // The callback's error comes back from Encode unchanged, and the count stays at 2 because no
  // piece is offered after the failed one.
  EXPECT_EQ(done.error().Message(), "write: no space left on device");
  EXPECT_EQ(pieces, 2);
}

TEST(CodecTest, BytesThatAreNotUTF8AreWrittenAsReplacementCharacters) {
  // "\xe9" is é in Latin-1 but incomplete in UTF-8. A folder name on Linux may hold such bytes, so
  // a session with them still has to be written.
  Session s{.id = "20260305-140709",
            .title = "caf\xe9",
            .model = "swift",
            .cwd = "/tmp/caf\xe9",
            .updated = {},
            .messages = {{"user", "a\xff\xfe b \xc3\xa9"}}};
  const std::string text = EncodedText(s);
  EXPECT_EQ(text, DocumentText(s));
  auto back = Decode(text);
  ASSERT_TRUE(back);
  // Writing succeeds but loses the byte: the cwd read back is not the original path.
  EXPECT_EQ(back->cwd, "/tmp/caf\uFFFD");
  // One replacement for each bad byte, so two here; the valid é after them is kept.
  EXPECT_EQ(back->messages.at(0).content, "a\uFFFD\uFFFD b \u00e9");
}

TEST(CodecTest, ReadsFilesWrittenByHandOrByOtherPrograms) {
  struct Case {
    const char* name;
    std::string text;
    std::string title;                   // of the session read
    std::vector<api::Message> messages;  // of the session read
  };
  // Decode accepts more than Encode writes: a byte order mark at the very start, missing or null
  // members, which read as empty, and unknown members however deep. A repeated member replaces the
  // earlier one whole, so two messages arrays give the messages of the second and not both. In the
  // last case 27 bytes of JSON, a NUL and a brace make 29; the brace would be an error if reading
  // went on past the NUL.
  const Case cases[] = {
      {"members in another order and spaced out",
       "\xEF\xBB\xBF { \"messages\" : [ { \"content\" : \"hi\" , \"role\" : \"user\" } ] ,\n \"title\" : \"t\" } ",
       "t",
       {{"user", "hi"}}},
      {"escapes of every kind",
       R"({"title":"\u00e9\ud83d\ude80\/\"","messages":[{"role":"user","content":"a\tb"}]})",
       "é🚀/\"",
       {{"user", "a\tb"}}},
      {"an escaped NUL byte is kept",
       R"({"messages":[{"role":"user","content":"a\u0000b"}]})",
       "",
       {{"user", std::string("a\0b", 3)}}},
      {"missing members read empty", R"({"messages":[{"content":"no role"},{}]})", "", {{"", "no role"}, {"", ""}}},
      {"null members read empty",
       R"({"title":null,"updated":null,"messages":[{"role":null,"content":"x"}]})",
       "",
       {{"", "x"}}},
      {"null messages read as none", R"({"title":"t","messages":null})", "t", {}},
      {"unknown members of any kind are skipped",
       R"({"v":2,"extra":{"a":[1,2,{"b":null}],"c":"d"},"title":"t","flags":[true,false],)"
       R"("messages":[{"role":"user","ts":1.5e3,"meta":{"x":["y"]},"content":"hi"}],"z":-0.25})",
       "t",
       {{"user", "hi"}}},
      {"of a member given twice the last counts",
       R"({"title":"first","title":"second","messages":[{"role":"user","content":"a"}],)"
       R"("messages":[{"role":"user","role":"assistant","content":"b"}]})",
       "second",
       {{"assistant", "b"}}},
      {"a bad member given again is replaced", R"({"title":5,"title":"ok","messages":[]})", "ok", {}},
      {"numbers of any size in members not read",
       R"({"big":123456789012345678901234567890,"tiny":1.5e-400,"title":"t","messages":[]})",
       "t",
       {}},
      {"unknown members nested ten thousand deep",
       R"({"deep":)" + std::string(10000, '[') + std::string(10000, ']') + R"(,"title":"t","messages":[]})",
       "t",
       {}},
      {"nothing read past a NUL byte", std::string("{\"title\":\"t\",\"messages\":[]}\0{", 29), "t", {}},
  };
  for (const Case& c : cases) {
    auto s = Decode(c.text);
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(s->title, c.title) << c.name;
    // Fatal, since the loop below indexes by the expected count.
    ASSERT_EQ(s->messages.size(), c.messages.size()) << c.name;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(s->messages[i].role, c.messages[i].role) << c.name << " message " << i;
      EXPECT_EQ(s->messages[i].content, c.messages[i].content) << c.name << " message " << i;
    }
  }
}

TEST(CodecTest, RefusesWhatIsNotASession) {
  // Decode fails as a whole rather than return part of a session. Members it does not keep are
  // checked too: 01 and 1e400 are refused, though 1.5e-400, too small for a double, is accepted
  // above. For a repeated member the kind of the last value decides, so a bad title after a good
  // one fails and the reverse passes. A NUL inside a string ends the input there and leaves the
  // string open.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "hello"},
      {"cut short", R"({"title":"t","messages":[{"role":"user","content":"hi"})"},
      {"text after the session", R"({"title":"t"} {})"},
      {"an array", R"([{"title":"t"}])"},
      {"a string", R"("session")"},
      {"a number where text belongs", R"({"title":5})"},
      {"an object where text belongs", R"({"model":{"alias":"swift"}})"},
      {"an array where text belongs", R"({"cwd":["/p"]})"},
      {"a time that is not one", R"({"updated":"yesterday"})"},
      {"a time that is a number", R"({"updated":1700000000})"},
      {"messages that are an object", R"({"messages":{"role":"user"}})"},
      {"messages that are text", R"({"messages":"hi"})"},
      {"a message that is text", R"({"messages":["hi"]})"},
      {"a message that is null", R"({"messages":[null]})"},
      {"a message that is an array", R"({"messages":[["user","hi"]]})"},
      {"a role that is a number", R"({"messages":[{"role":1,"content":"hi"}]})"},
      {"content that is an object", R"({"messages":[{"role":"user","content":{"text":"hi"}}]})"},
      {"a good member replaced by a bad one", R"({"title":"ok","title":false})"},
      {"bad messages after good ones", R"({"messages":[],"messages":[1]})"},
      {"a raw line break in a string", "{\"title\":\"a\nb\"}"},
      {"a lone surrogate escape", R"({"title":"\ud83d"})"},
      {"a lone low surrogate escape", R"({"title":"\ude80"})"},
      {"a surrogate written as UTF-8", "{\"title\":\"\xED\xA0\x80\"}"},
      {"a key that is not UTF-8", "{\"caf\xe9\":1,\"title\":\"t\"}"},
      {"a number too large for a double", R"({"v":1e400,"title":"t"})"},
      {"a byte order mark inside", " \xEF\xBB\xBF{\"title\":\"t\"}"},
      {"a string cut short by a NUL byte", std::string("{\"title\":\"t\0\"}", 14)},
      {"bytes that are not UTF-8", "{\"title\":\"caf\xe9\"}"},
      {"a malformed number in a member not read", R"({"v":01,"title":"t"})"},
  };
  for (const auto& c : cases) EXPECT_FALSE(Decode(c.text)) << c.name;
}

}  // namespace
}  // namespace dovrel::history
