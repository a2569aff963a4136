#include "history/codec.hpp"

#include <rapidjson/reader.h>

#include <array>

#include "api/json.hpp"
#include "api/time.hpp"
#include "core/utf8.hpp"
#include "history/local_time.hpp"

namespace dovrel::history {

// Messages are written here rather than through the client's JSON form: the
// file layout is this module's promise, whatever the wire format becomes.
namespace {

void AppendMember(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":";
  api::AppendString(out, value);
}

// The members of a session and of its messages that are read; the rest of
// a file is skipped.
enum class Field : std::uint8_t { kOther, kId, kTitle, kModel, kCwd, kUpdated, kMessages, kRole, kContent, kCount };

Field SessionField(std::string_view key) {
  if (key == "id") return Field::kId;
  if (key == "title") return Field::kTitle;
  if (key == "model") return Field::kModel;
  if (key == "cwd") return Field::kCwd;
  if (key == "updated") return Field::kUpdated;
  if (key == "messages") return Field::kMessages;
  return Field::kOther;
}

Field MessageField(std::string_view key) {
  if (key == "role") return Field::kRole;
  if (key == "content") return Field::kContent;
  return Field::kOther;
}

/// Fills a Session from the parser's events as they come. The levels: 1 the
/// session object, 2 its "messages" array, 3 one message. A value of the
/// wrong type marks its member bad, and a bad member that no later one of
/// the same name replaces makes the file no session, as when reading a
/// document would have thrown. Every string must be UTF-8, keys included:
/// the parser passes raw bytes and escaped code points (a lone low
/// surrogate among them) on unchecked.
class SessionReader final : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, SessionReader> {
 public:
  explicit SessionReader(Session& s) : s_(s) {}

  bool Valid() const {
    for (bool b : bad_) {
      if (b) return false;
    }
    return true;
  }

  bool Null() { return Value(Kind::kNull, {}); }
  bool Default() { return Value(Kind::kOther, {}); }  // booleans and numbers
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::string_view value(text, length);
    return IsValidUtf8(value) && Value(Kind::kString, value);
  }
  bool StartObject() { return Open(true); }
  bool EndObject(rapidjson::SizeType /*members*/) { return Close(); }
  bool StartArray() { return Open(false); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return Close(); }

  bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::string_view name(text, length);
    if (!IsValidUtf8(name)) return false;
    if (skip_ > 0) return true;
    if (level_ == 1) {
      field_ = SessionField(name);
      Mark(field_, false);  // a member given again replaces the earlier one, bad or not
      if (field_ == Field::kMessages) s_.messages.clear();
    } else if (level_ == 3) {
      field_ = MessageField(name);
      Mark(field_, false);
    }
    return true;
  }

 private:
  enum class Kind : std::uint8_t { kNull, kString, kOther };

  void Mark(Field f, bool bad) {
    if (f != Field::kOther) bad_[static_cast<std::size_t>(f)] = bad;
  }
  bool Bad(Field f) const { return bad_[static_cast<std::size_t>(f)]; }

  std::string* Text(Field f) {
    switch (f) {
      case Field::kId:
        return &s_.id;
      case Field::kTitle:
        return &s_.title;
      case Field::kModel:
        return &s_.model;
      case Field::kCwd:
        return &s_.cwd;
      case Field::kRole:
        return &s_.messages.back().role;
      case Field::kContent:
        return &s_.messages.back().content;
      default:
        return nullptr;
    }
  }

  bool Value(Kind kind, std::string_view value) {
    if (skip_ > 0) return true;
    if (level_ == 0) return false;  // a document that is no object is no session
    if (level_ == 2) {
      Mark(Field::kMessages, true);  // every message is an object
      return true;
    }
    if (field_ == Field::kOther) return true;
    if (field_ == Field::kMessages) {
      if (kind != Kind::kNull) Mark(field_, true);
      return true;
    }
    if (field_ == Field::kUpdated) {
      s_.updated = {};
      if (kind != Kind::kString) {
        Mark(field_, kind != Kind::kNull);
        return true;
      }
      auto parsed = api::ParseTime(value);
      if (parsed) s_.updated = *parsed;
      Mark(field_, !parsed);
      return true;
    }
    std::string* target = Text(field_);
    if (kind == Kind::kString) {
      target->assign(value);
    } else {
      target->clear();
      Mark(field_, kind != Kind::kNull);
    }
    return true;
  }

  bool Open(bool object) {
    if (skip_ > 0 || (level_ == 1 && !object && field_ == Field::kMessages) || (level_ == 2 && object)) {
      if (skip_ > 0) {
        ++skip_;
      } else {
        if (level_ == 2) {
          s_.messages.emplace_back();
          Mark(Field::kRole, false);
          Mark(Field::kContent, false);
        }
        ++level_;
      }
      return true;
    }
    if (level_ == 0) {
      if (!object) return false;
      level_ = 1;
      return true;
    }
    // An object or array where text belongs, or the value of a member not read.
    if (level_ == 2) {
      Mark(Field::kMessages, true);
    } else if (field_ != Field::kOther) {
      Mark(field_, true);
    }
    skip_ = 1;
    return true;
  }

  bool Close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    if (level_ == 3 && (Bad(Field::kRole) || Bad(Field::kContent))) Mark(Field::kMessages, true);
    --level_;
    return true;
  }

  Session& s_;
  int level_ = 0;
  int skip_ = 0;  // the depth inside a value that is skipped
  Field field_ = Field::kOther;
  std::array<bool, static_cast<std::size_t>(Field::kCount)> bad_{};
};

}  // namespace

Result<> Encode(const Session& s, const platform::PieceWriter& write) {
  std::string out;
  out.reserve(2 * kEncodePiece);  // a message of common length fits beside a full piece
  out += '{';
  AppendMember(out, "id", s.id);
  out += ',';
  AppendMember(out, "title", s.title);
  out += ',';
  AppendMember(out, "model", s.model);
  out += ',';
  AppendMember(out, "cwd", s.cwd);
  out += ',';
  AppendMember(out, "updated", FormatLocal(s.updated));
  out += R"(,"messages":[)";
  for (std::size_t i = 0; i < s.messages.size(); ++i) {
    if (i > 0) out += ',';
    out += '{';
    AppendMember(out, "role", s.messages[i].role);
    out += ',';
    AppendMember(out, "content", s.messages[i].content);
    out += '}';
    if (out.size() >= kEncodePiece) {
      if (auto written = write(out); !written) return written;
      out.clear();
    }
  }
  out += "]}";
  return write(out);
}

// RapidJSON's SSE2 scan of a string reads aligned blocks of this many bytes,
// up to 15 past the text's end.
constexpr std::size_t kScanBlock = 16;

std::optional<Session> Decode(std::string text) {
  // The reader takes a UTF-8 byte order mark for a stray character.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::size_t from = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  Session s;
  SessionReader reader(s);
  // In place: each string is unescaped over its own text, so nothing but the
  // text and the session is ever held. Iterative: nesting, however deep,
  // takes no stack. The text ends at its first NUL byte, as it always has.
  // The blocks scanned past the end stay inside the text's own memory (a
  // text read by ReadRegularFile has the room already).
  text.reserve(text.size() + kScanBlock);
  rapidjson::InsituStringStream in(text.data() + from);
  rapidjson::Reader parser;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag;
  if (parser.Parse<kFlags>(in, reader).IsError() || !reader.Valid()) return std::nullopt;
  return s;
}

Result<> WriteSessionFile(const std::string& path, const Session& s, unsigned mode) {
  return platform::WriteFileAtomicPieces(
      path, [&s](const platform::PieceWriter& write) { return Encode(s, write); }, mode);
}

}  // namespace dovrel::history
