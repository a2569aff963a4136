#include "runtime/key_decoder.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "core/utf8.hpp"

namespace dovrel::runtime {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kPasteEnd = "\x1b[201~";
// A sequence longer than this without a final byte is garbage, not a key.
constexpr size_t kMaxSequence = 32;

enum Modifier { kShift = 1, kAlt = 2, kCtrl = 4 };

KeyMsg Named(std::string_view name, int mods = 0) {
  std::string key;
  if ((mods & kCtrl) != 0) key += "ctrl+";
  if ((mods & kAlt) != 0) key += "alt+";
  if ((mods & kShift) != 0) key += "shift+";
  key += name;
  return KeyMsg{std::move(key), "", (mods & kAlt) != 0};
}

KeyMsg Text(std::string_view text) { return KeyMsg{std::string(text), std::string(text), false}; }

// An esc prefix is how terminals send alt (meta) with a key.
KeyMsg WithAlt(const KeyMsg& k) {
  if (k.alt) return k;
  std::string_view rest = k.key;
  std::string key;
  if (rest.starts_with("ctrl+")) {
    key = "ctrl+";
    rest.remove_prefix(5);
  }
  key += "alt+";
  key += rest;
  return KeyMsg{std::move(key), "", true};
}

// xterm's modifier parameter is 1 + a bit set: 1 shift, 2 alt, 4 ctrl, 8 meta.
int ModifierBits(int param) {
  if (param <= 1) return 0;
  int bits = param - 1;
  return (bits & (kShift | kAlt | kCtrl)) | ((bits & 8) != 0 ? kAlt : 0);
}

struct Step {
  enum Kind { kNeedMore, kKey, kNothing, kPasteStart, kReport, kFocus };
  Kind kind = kNeedMore;
  size_t used = 0;
  KeyMsg key;
  CursorReport report;   // kReport: the position; `key` what the bytes also spell as a key
  bool focused = false;  // kFocus: gained (true) or lost
};

Step NeedMore() { return {}; }
Step KeyStep(KeyMsg key, size_t used) { return {Step::kKey, used, std::move(key), {}}; }
Step Nothing(size_t used) { return {Step::kNothing, used, {}, {}}; }

KeyMsg ControlKey(unsigned char b) {
  switch (b) {
    case 0x00:
      return Named("space", kCtrl);
    case '\t':
      return Named("tab");
    case '\r':
      return Named("enter");
    case 0x1b:
      return Named("esc");
    case 0x1c:
      return Named("\\", kCtrl);
    case 0x1d:
      return Named("]", kCtrl);
    case 0x1e:
      return Named("^", kCtrl);
    case 0x1f:
      return Named("_", kCtrl);
    case 0x7f:
      return Named("backspace");
    default:
      return Named(std::string(1, static_cast<char>('a' + b - 1)), kCtrl);
  }
}

// Control keys and text: everything that does not start with esc.
Step DecodePlain(std::string_view s, bool final) {
  auto b = static_cast<unsigned char>(s[0]);
  if (b < 0x20 || b == 0x7f) return KeyStep(ControlKey(b), 1);
  const Utf8Step u = DecodeUtf8(s);
  switch (u.kind) {
    case Utf8Step::Kind::kValid:
      return KeyStep(Text(s.substr(0, u.length)), u.length);
    case Utf8Step::Kind::kInvalid:
      return KeyStep(Text(kReplacement), u.length);
    case Utf8Step::Kind::kNeedMore:
      return final ? KeyStep(Text(kReplacement), u.length) : NeedMore();
  }
  return NeedMore();
}

std::string_view TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return "home";
    case 2:
      return "insert";
    case 3:
      return "delete";
    case 4:
    case 8:
      return "end";
    case 5:
      return "pgup";
    case 6:
      return "pgdown";
    case 11:
      return "f1";
    case 12:
      return "f2";
    case 13:
      return "f3";
    case 14:
      return "f4";
    case 15:
      return "f5";
    case 17:
      return "f6";
    case 18:
      return "f7";
    case 19:
      return "f8";
    case 20:
      return "f9";
    case 21:
      return "f10";
    case 23:
      return "f11";
    case 24:
      return "f12";
    default:
      return "";
  }
}

std::string_view LetterKey(char final) {
  switch (final) {
    case 'A':
    case 'a':
      return "up";
    case 'B':
    case 'b':
      return "down";
    case 'C':
    case 'c':
      return "right";
    case 'D':
    case 'd':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    default:
      return "";
  }
}

// Parameters "code;modifier"; empty when they are not plain numbers
// (private sequences such as mouse reports).
std::optional<std::array<int, 2>> Params(std::string_view params) {
  std::array<int, 2> out{0, 1};
  size_t index = 0;
  bool any = false;
  for (char c : params) {
    if (c == ';') {
      if (++index > 1) return std::nullopt;
      out[index] = 0;
    } else if (c >= '0' && c <= '9') {
      out[index] = std::min(out[index] * 10 + (c - '0'), 100000);
      any = true;
    } else {
      return std::nullopt;
    }
  }
  if (index == 1 && out[1] == 0) out[1] = 1;
  if (!any) out[0] = 1;
  return out;
}

// Keys the kitty keyboard protocol reports by a code that is no character
// of their own (the keypad's private-use codes among them).
struct KittyCode {
  int code;
  std::string_view name;
};
constexpr KittyCode kKittyCodes[] = {
    {27, "esc"},     {13, "enter"},    {9, "tab"},        {127, "backspace"}, {8, "backspace"}, {57414, "enter"},
    {57417, "left"}, {57418, "right"}, {57419, "up"},     {57420, "down"},    {57421, "pgup"},  {57422, "pgdown"},
    {57423, "home"}, {57424, "end"},   {57425, "insert"}, {57426, "delete"},
};

// Up to three ';' fields of up to three ':' numbers each; an empty number is 0.
std::optional<std::array<std::array<int, 3>, 3>> KittyFields(std::string_view params) {
  std::array<std::array<int, 3>, 3> out{};
  std::size_t field = 0;
  std::size_t sub = 0;
  for (char c : params) {
    if (c == ';') {
      if (++field > 2) return std::nullopt;
      sub = 0;
    } else if (c == ':') {
      if (++sub > 2) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      out[field][sub] = std::min(out[field][sub] * 10 + (c - '0'), 0x10FFFF);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string Utf8Of(int code) {
  std::array<utf8proc_uint8_t, 4> buf{};
  const auto n = utf8proc_encode_char(code, buf.data());
  return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<std::size_t>(n));
}

// "CSI code[:shifted[:base]] [; modifiers[:event] [; text]] u": a key as the
// kitty keyboard protocol reports it. Releases are dropped; shift alone
// folds into the text typed, as without the protocol.
std::optional<KeyMsg> KittyKey(std::string_view params) {
  const auto fields = KittyFields(params);
  if (!fields) return std::nullopt;
  const auto [code, shifted, base] = (*fields)[0];
  const int mod = std::max((*fields)[1][0], 1);
  if ((*fields)[1][1] == 3) return std::nullopt;  // a release
  const int bits = mod - 1;
  const int mods = (bits & (kShift | kAlt | kCtrl)) | ((bits & 32) != 0 ? kAlt : 0);  // meta counts as alt
  for (const KittyCode& k : kKittyCodes) {
    if (k.code == code) return Named(k.name, mods);
  }
  const bool character =
      code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0xE000 && code <= 0xF8FF);
  if (!character) return std::nullopt;
  if ((mods & kCtrl) != 0) {
    if (code == ' ') return Named("space", mods);
    return Named(Utf8Of(code < 0x80 ? std::tolower(code) : code), mods);
  }
  int typed = code;
  if ((mods & kShift) != 0) {
    if (shifted > 0) {
      typed = shifted;
    } else if (code < 0x80) {
      typed = std::toupper(code);
    }
  }
  const KeyMsg text = Text(Utf8Of(typed));
  return (mods & kAlt) != 0 ? WithAlt(text) : text;
}

std::optional<KeyMsg> CsiKey(std::string_view params, char final) {
  if (final == 'u') return KittyKey(params);
  auto p = Params(params);
  if (!p) return std::nullopt;
  auto [code, mod] = *p;
  int mods = ModifierBits(mod);
  switch (final) {
    case 'Z':
      return Named("tab", mods | kShift);
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return Named(LetterKey(final), kShift);  // rxvt
    case '~':
    case '$':
    case '^':
    case '@': {
      std::string_view name = TildeKey(code);
      if (name.empty()) return std::nullopt;
      // rxvt marks modifiers with the final byte instead of a parameter.
      if (final == '$') mods |= kShift;
      if (final == '^') mods |= kCtrl;
      if (final == '@') mods |= kCtrl | kShift;
      return Named(name, mods);
    }
    default: {
      std::string_view name = LetterKey(final);
      if (name.empty() || code != 1) return std::nullopt;
      return Named(name, mods);
    }
  }
}

// s starts with "\e[".
Step DecodeCsi(std::string_view s) {
  if (s.size() < 3) return NeedMore();
  if (s[2] == '[') {  // the linux console's f1..f5: "\e[[A".."\e[[E"
    if (s.size() < 4) return NeedMore();
    if (s[3] >= 'A' && s[3] <= 'E') {
      return KeyStep(Named(std::string("f") + static_cast<char>('1' + s[3] - 'A')), 4);
    }
    return Nothing(4);
  }
  for (size_t i = 2; i < s.size() && i < kMaxSequence; ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    bool rxvt_final = c == '$' && i > 2;
    if (!rxvt_final && c >= 0x20 && c <= 0x3F) continue;           // parameters, intermediates
    if (!rxvt_final && (c < 0x40 || c > 0x7E)) return Nothing(i);  // broken: drop up to here
    std::string_view params = s.substr(2, i - 2);
    if (c == '~' && params == "200") return {Step::kPasteStart, i + 1, {}, {}};
    // Focus reports (mode 1004): never a key, whatever the input would make of them.
    if (params.empty() && (c == 'I' || c == 'O')) return {Step::kFocus, i + 1, {}, {}, c == 'I'};
    auto key = CsiKey(params, static_cast<char>(c));
    if (c == 'R' && params.find(';') != std::string_view::npos) {
      if (auto p = Params(params)) {  // "row;col": a cursor position report
        Step step{Step::kReport, i + 1, key.value_or(KeyMsg{}), CursorReport{(*p)[0], (*p)[1]}};
        return step;
      }
    }
    return key ? KeyStep(std::move(*key), i + 1) : Nothing(i + 1);
  }
  return s.size() >= kMaxSequence ? Nothing(kMaxSequence) : NeedMore();
}

std::optional<KeyMsg> Ss3Key(char final, int mods) {
  switch (final) {
    case 'M':
      return Named("enter", mods);
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return Named(LetterKey(final), kCtrl);  // rxvt
    default:
      break;
  }
  // Application keypad: digits and operators as text.
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final >= 'j' && final <= 'y') return Text(kKeypad.substr(final - 'j', 1));
  if (final == 'X') return Text("=");
  std::string_view name = LetterKey(final);
  if (name.empty()) return std::nullopt;
  return Named(name, mods);
}

// s starts with "\eO": SS3, sent for arrows, home/end and f1-f4 in
// application mode. Old xterms put a modifier digit before the final byte.
Step DecodeSs3(std::string_view s) {
  size_t i = 2;
  int mod = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 4) mod = mod * 10 + (s[i++] - '0');
  if (i >= s.size()) return NeedMore();
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x40 || c > 0x7E) return KeyStep(Named("O", kAlt), 2);
  auto key = Ss3Key(static_cast<char>(c), ModifierBits(mod));
  return key ? KeyStep(std::move(*key), i + 1) : Nothing(i + 1);
}

Step DecodeOne(std::string_view s, bool final);

// s starts with esc.
Step DecodeEscape(std::string_view s, bool final) {
  if (s.size() == 1) return final ? KeyStep(Named("esc"), 1) : NeedMore();
  char c = s[1];
  if (c == '[' || c == 'O') {
    Step step = c == '[' ? DecodeCsi(s) : DecodeSs3(s);
    if (step.kind == Step::kNeedMore && final) return KeyStep(WithAlt(Text(s.substr(1, 1))), 2);
    return step;
  }
  if (c == kEsc) {
    // "\e\e[A" is alt+up on some terminals; a plain double esc is two presses.
    if (s.size() == 2) return final ? KeyStep(Named("esc"), 1) : NeedMore();
    if (s[2] != '[' && s[2] != 'O') return KeyStep(Named("esc"), 1);
    Step inner = DecodeOne(s.substr(1), final);
    // The terminal answered a cursor query (or reported focus) just as esc
    // was pressed: the report is its own, the esc a key of its own.
    if (inner.kind == Step::kReport || inner.kind == Step::kFocus) return KeyStep(Named("esc"), 1);
    if (inner.kind == Step::kKey) inner.key = WithAlt(inner.key);
    if (inner.kind != Step::kNeedMore) inner.used += 1;
    return inner;
  }
  if (c == ']') {
    // An operating system command: the terminal's late answer to a query
    // (its background colour, say), never a key. Alone, it is alt+].
    for (size_t i = 2; i < s.size(); ++i) {
      if (s[i] == '\a') return Nothing(i + 1);
      if (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\') return Nothing(i + 2);
    }
    if (!final) return NeedMore();
  }
  if (c == '\t') return KeyStep(Named("tab", kShift), 2);  // the linux console's back-tab
  Step inner = DecodePlain(s.substr(1), final);
  if (inner.kind == Step::kKey) {
    inner.key = WithAlt(inner.key);
    inner.used += 1;
  }
  return inner;
}

Step DecodeOne(std::string_view s, bool final) { return s[0] == kEsc ? DecodeEscape(s, final) : DecodePlain(s, final); }

// Several code points can form one character on screen (emoji with skin
// tones, flags, combining accents); they travel as one key.
bool JoinsCluster(std::string_view cluster, std::string_view next) {
  utf8proc_int32_t state = 0;
  utf8proc_int32_t prev = -1;
  auto step = [&](std::string_view s, bool only_first) {
    bool joined = false;
    while (!s.empty()) {
      const Utf8Step u = DecodeUtf8(s);
      if (u.kind != Utf8Step::Kind::kValid) return false;
      const auto cp = static_cast<utf8proc_int32_t>(u.cp);
      if (prev >= 0) joined = !utf8proc_grapheme_break_stateful(prev, cp, &state);
      prev = cp;
      s.remove_prefix(u.length);
      if (only_first) break;
    }
    return joined;
  };
  step(cluster, false);
  return step(next, true);
}

void Append(std::vector<InputEvent>& out, KeyMsg key) {
  if (!key.text.empty() && !out.empty()) {
    auto* last = std::get_if<KeyMsg>(&out.back());
    if (last != nullptr && !last->text.empty() && JoinsCluster(last->text, key.text)) {
      last->text += key.text;
      last->key = last->text;
      return;
    }
  }
  out.emplace_back(std::move(key));
}

// Terminals send pasted line breaks as carriage returns.
std::string CleanPaste(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == '\r') {
      out += '\n';
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    const Utf8Step u = DecodeUtf8(raw.substr(i));
    if (u.kind == Utf8Step::Kind::kValid) {
      out.append(raw.substr(i, u.length));
    } else {
      out += kReplacement;
    }
    i += u.length;
  }
  return out;
}

}  // namespace

std::optional<std::array<KeyMsg, 2>> SplitEscPrefix(const KeyMsg& key) {
  constexpr std::string_view kAlt = "alt+";
  if (!key.alt || !key.key.starts_with(kAlt)) return std::nullopt;
  const std::string_view rest = std::string_view(key.key).substr(kAlt.size());
  if (rest.empty()) return std::nullopt;
  // One printable character, nothing named ("alt+enter", "alt+left" stay).
  const Step step = DecodePlain(rest, true);
  if (step.kind != Step::kKey || step.used != rest.size() || step.key.text.empty()) return std::nullopt;
  return std::array<KeyMsg, 2>{Named("esc"), step.key};
}

std::vector<InputEvent> KeyDecoder::Feed(std::string_view bytes, Clock::time_point now) {
  if (bytes.empty()) return {};  // nothing new: the time-out keeps running
  if (disambiguated_ && bytes == "\x1b" && pending_.empty() && !in_paste_) return {Named("esc")};
  pending_ += bytes;
  std::vector<InputEvent> out = Drain(false);
  deadline_.reset();
  if (in_paste_) {
    deadline_ = now + kPasteTimeout;
  } else if (!pending_.empty()) {
    deadline_ = now + kEscTimeout;
  }
  return out;
}

std::vector<InputEvent> KeyDecoder::Timeout(Clock::time_point now) {
  if (!deadline_ || now < *deadline_) return {};
  deadline_.reset();
  if (!in_paste_) return Drain(true);
  paste_ += pending_;  // a held-back tail that looked like the end marker
  pending_.clear();
  return {EndPaste()};
}

InputEvent KeyDecoder::EndPaste() {
  PasteMsg msg{CleanPaste(paste_)};
  paste_.clear();
  in_paste_ = false;
  return msg;
}

std::vector<InputEvent> KeyDecoder::Drain(bool final) {
  std::vector<InputEvent> out;
  size_t pos = 0;
  while (pos < pending_.size()) {
    if (in_paste_) {
      if (!DrainPaste(pos, out)) break;
      continue;
    }
    Step step = DecodeOne(std::string_view(pending_).substr(pos), final);
    if (step.kind == Step::kNeedMore) break;
    pos += step.used;
    if (step.kind == Step::kPasteStart) in_paste_ = true;
    if (step.kind == Step::kFocus) out.emplace_back(FocusMsg{step.focused});
    if (step.kind == Step::kReport) {
      // "\e[1;5R" is also ctrl+f3: a report only while one is awaited; other
      // rows spell no key.
      if (awaited_reports_ > 0 || step.key.key.empty()) {
        awaited_reports_ = std::max(awaited_reports_ - 1, 0);
        out.emplace_back(step.report);
        continue;
      }
      step.kind = Step::kKey;
    }
    if (step.kind == Step::kKey) Append(out, std::move(step.key));
  }
  pending_.erase(0, pos);
  return out;
}

bool KeyDecoder::DrainPaste(size_t& pos, std::vector<InputEvent>& out) {
  size_t end = pending_.find(kPasteEnd, pos);
  if (end != std::string::npos) {
    paste_.append(pending_, pos, end - pos);
    out.push_back(EndPaste());
    pos = end + kPasteEnd.size();
    return true;
  }
  // Keep a tail that may be the start of the end marker.
  size_t keep = std::min(kPasteEnd.size() - 1, pending_.size() - pos);
  while (keep > 0 && pending_.compare(pending_.size() - keep, keep, kPasteEnd.substr(0, keep)) != 0) {
    --keep;
  }
  paste_.append(pending_, pos, pending_.size() - pos - keep);
  pos = pending_.size() - keep;
  return false;
}

}  // namespace dovrel::runtime
