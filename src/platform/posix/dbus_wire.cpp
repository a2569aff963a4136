/*
 * Converts between Message values and the bytes D-Bus puts on the wire. Writer appends
 * little-endian values with the padding their alignment needs, while Reader walks a bounded view
 * in either byte order. Reader keeps its first error and answers later reads with zero or empty
 * values, so decoding code can run straight through and test Ok at the end. A receiver asks
 * MessageLength how much to read from the fixed header, then gives exactly those bytes to
 * DecodeMessage. Bodies pass through as raw bytes beside their signature.
 */
#include "platform/posix/dbus_wire.hpp"

namespace dovrel::platform::dbus {

namespace {

// The protocol's limits: arrays of at most 64 MiB, and at most 32 nested
// arrays plus 32 nested structs; variants count here too, so a hostile
// message cannot nest deep enough to exhaust the stack.
constexpr std::uint32_t kMaxArrayLength = std::uint32_t{1} << 26;
constexpr int kMaxDepth = 64;

// The first code of a type decides. Strings and arrays align to 4 for their length word, whereas a
// signature or variant starts with a one-byte length and needs no padding.
std::size_t AlignmentOf(char code) {
  switch (code) {
    case 'n':
    case 'q':
      return 2;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
    case 's':
    case 'o':
    case 'a':
      return 4;
    case 'x':
    case 't':
    case 'd':
    case '(':
    case '{':
      return 8;
    default:
      return 1;
  }
}

// Basic types are complete in one code, and only they may be the key of a dictionary entry; 'v' is
// therefore missing here and handled by TypeEnd.
bool IsBasic(char code) {
  constexpr std::string_view kBasic = "ybnqiuxtdhsog";
  return kBasic.find(code) != std::string_view::npos;
}

// End of the single complete type starting at `at`, or 0 when there is none.
std::size_t TypeEnd(std::string_view sig, std::size_t at, int depth) {
  // Zero can stand for failure because a real end is at least at + 1. The depth test bounds the
  // recursion.
  if (at >= sig.size() || depth > kMaxDepth) return 0;
  const char code = sig[at];
  if (IsBasic(code) || code == 'v') return at + 1;
  // An array ends where its element type ends: "aas" from 0 gives 3.
  if (code == 'a') return TypeEnd(sig, at + 1, depth + 1);
  if (code == '(') {
    std::size_t next = at + 1;
    if (next < sig.size() && sig[next] == ')') return 0;  // empty structs are not allowed
    while (next < sig.size() && sig[next] != ')') {
      next = TypeEnd(sig, next, depth + 1);
      if (next == 0) return 0;
    }
    return next < sig.size() ? next + 1 : 0;
  }
  if (code == '{') {
    // An entry is one basic key and exactly one value. In "{sv}" the key is at 1, the value ends
    // at 3, where the brace must be, and the result is 4.
    if (at + 1 >= sig.size() || !IsBasic(sig[at + 1])) return 0;
    const std::size_t value_end = TypeEnd(sig, at + 2, depth + 1);
    if (value_end == 0 || value_end >= sig.size() || sig[value_end] != '}') return 0;
    return value_end + 1;
  }
  return 0;
}

// These codes are sent as bytes, so their values are fixed by the protocol.
enum HeaderField : std::uint8_t {
  kPath = 1,
  kInterface = 2,
  kMember = 3,
  kErrorName = 4,
  kReplySerial = 5,
  kDestination = 6,
  kSender = 7,
  kSignature = 8,
};

// Writes one header field as a struct of code and variant. An empty value means the field is
// absent and writes nothing, so EncodeMessage can offer each text field unconditionally.
void WriteField(Writer& w, HeaderField code, std::string_view signature, std::string_view value) {
  if (value.empty()) return;
  w.BeginStruct();
  w.Byte(code);
  w.Variant(signature);
  if (signature == "o") {
    w.ObjectPath(value);
  } else if (signature == "g") {
    w.Signature(value);
  } else {
    w.String(value);
  }
}

// The string-valued header field `code` of `m`, or nullptr.
std::string* TextField(Message& m, std::uint8_t code) {
  switch (code) {
    case kInterface:
      return &m.interface;
    case kMember:
      return &m.member;
    case kErrorName:
      return &m.error_name;
    case kDestination:
      return &m.destination;
    case kSender:
      return &m.sender;
    default:
      return nullptr;
  }
}

// Reads one header field into `m`; unknown fields are passed over, as the
// protocol asks.
void ReadField(Reader& r, Message& m) {
  r.BeginStruct();
  const std::uint8_t code = r.Byte();
  if (code == kPath) {
    // The type is checked before the value is read, so a known field holding another type fails
    // the message instead of being misread.
    r.Variant("o");
    m.path = r.ObjectPath();
  } else if (code == kReplySerial) {
    r.Variant("u");
    m.reply_serial = r.Uint32();
  } else if (code == kSignature) {
    r.Variant("g");
    m.signature = r.Signature();
  } else if (std::string* text = TextField(m, code)) {
    r.Variant("s");
    *text = r.String();
  } else {
    r.SkipVariant();
  }
}

// The header fields each kind of message must carry.
bool HasRequiredFields(const Message& m) {
  switch (m.type) {
    case MessageType::MethodCall:
      return !m.path.empty() && !m.member.empty();
    case MessageType::MethodReturn:
      return m.reply_serial != 0;
    case MessageType::Error:
      return m.reply_serial != 0 && !m.error_name.empty();
    case MessageType::Signal:
      return !m.path.empty() && !m.interface.empty() && !m.member.empty();
  }
  return true;  // unknown kinds are the caller's to ignore
}

// Needs four bytes from `at` on; callers check that. The most significant byte is taken first, so
// the bytes 01 00 00 00 give 1 in little-endian order and 16777216 in big-endian order.
std::uint32_t ReadRaw32(std::string_view bytes, std::size_t at, bool big_endian) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[at + (big_endian ? i : 3 - i)]);
    value = (value << 8) | byte;
  }
  return value;
}

// Adding 7 and clearing the low three bits rounds up to a multiple of 8: 77 becomes 84, then 80,
// while 80 stays 80.
std::size_t Padded8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

}  // namespace

// Callers compare the result with the signature's size to insist on a single type: "ss" gives 1,
// not 2.
std::size_t SingleTypeLength(std::string_view signature) { return TypeEnd(signature, 0, 0); }

// The high half of each byte comes first, so "10" becomes "3130".
std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out.push_back(kDigits[(static_cast<unsigned char>(c) >> 4) & 0xf]);
    out.push_back(kDigits[static_cast<unsigned char>(c) & 0xf]);
  }
  return out;
}

// ---- Writer

void Writer::Align(std::size_t alignment) {
  while (data_.size() % alignment != 0) data_.push_back('\0');
}

// Low byte first, to agree with the 'l' that EncodeMessage puts at the front.
void Writer::Raw32(std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void Writer::Byte(std::uint8_t value) { data_.push_back(static_cast<char>(value)); }

// A boolean takes a whole 32-bit word on the wire.
void Writer::Bool(bool value) { Uint32(value ? 1 : 0); }

void Writer::Uint32(std::uint32_t value) {
  Align(4);
  Raw32(value);
}

// The length leaves out the closing NUL: "abc" is written as the word 3, three letters and a NUL,
// 8 bytes in all.
void Writer::String(std::string_view value) {
  Uint32(static_cast<std::uint32_t>(value.size()));
  data_.append(value);
  data_.push_back('\0');
}

void Writer::ObjectPath(std::string_view value) { String(value); }

// The length is a single byte, so a signature can hold at most 255 codes, and no alignment comes
// before it.
void Writer::Signature(std::string_view value) {
  Byte(static_cast<std::uint8_t>(value.size()));
  data_.append(value);
  data_.push_back('\0');
}

// The wire form of an array of bytes: unlike a string it has no closing NUL and may contain any
// value.
void Writer::Bytes(std::string_view value) {
  Uint32(static_cast<std::uint32_t>(value.size()));
  data_.append(value);
}

Writer::ArrayMark Writer::BeginArray(std::size_t element_alignment) {
  // A placeholder that EndArray overwrites once the size is known. Its position is taken after the
  // write, since Uint32 may pad first.
  Uint32(0);
  const std::size_t length_at = data_.size() - 4;
  Align(element_alignment);  // padding before the first element is not counted
  return {length_at, data_.size()};
}

// The mark holds offsets rather than pointers, so it stays valid when data_ grows. Elements
// starting at 16 and ending at 77 give a length of 61.
void Writer::EndArray(ArrayMark mark) {
  const auto length = static_cast<std::uint32_t>(data_.size() - mark.start);
  for (int i = 0; i < 4; ++i) data_[mark.length_at + i] = static_cast<char>((length >> (8 * i)) & 0xff);
}

// Structs have no length or end marker, so there is no matching call to close one.
void Writer::BeginStruct() { Align(8); }

// ---- Reader

void Reader::Fail(std::string reason) {
  // The first reason is kept because later failures are usually its consequences.
  if (error_.empty()) error_ = std::move(reason);
}

// The fallback text serves a caller that rejects what it read although the reader itself met no
// error.
Error Reader::Failure(std::string_view what) const {
  return Error(std::string(what) + ": " + (error_.empty() ? "unexpected content" : error_));
}

bool Reader::Align(std::size_t alignment) {
  if (!Ok()) return false;
  // Rounds up to the next multiple: position 5 with alignment 4 gives 8 / 4 * 4 = 8.
  const std::size_t target = (pos_ + alignment - 1) / alignment * alignment;
  if (target > data_.size()) {
    Fail("message is truncated");
    return false;
  }
  for (; pos_ < target; ++pos_) {
    if (data_[pos_] != '\0') {
      Fail("padding is not zero");
      return false;
    }
  }
  return true;
}

bool Reader::Take(std::size_t count, std::string_view& out) {
  if (!Ok()) return false;
  // Compared by subtraction because pos_ never exceeds the size, whereas pos_ + count could
  // overflow for a huge length.
  if (count > data_.size() - pos_) {
    Fail("message is truncated");
    return false;
  }
  out = data_.substr(pos_, count);
  pos_ += count;
  return true;
}

std::uint8_t Reader::Byte() {
  std::string_view b;
  return Take(1, b) ? static_cast<std::uint8_t>(b[0]) : 0;
}

bool Reader::Bool() {
  const std::uint32_t value = Uint32();
  if (value > 1) Fail("boolean is neither 0 nor 1");
  return value == 1;
}

std::uint32_t Reader::Uint32() {
  std::string_view b;
  if (!Align(4) || !Take(4, b)) return 0;
  return ReadRaw32(b, 0, big_endian_);
}

std::string Reader::Text(std::uint32_t length) {
  std::string_view text, nul;
  if (!Take(length, text) || !Take(1, nul)) return {};
  // A NUL inside the text is refused too, as C code would see a shorter string than the length
  // claims.
  if (nul[0] != '\0' || text.find('\0') != std::string_view::npos) {
    Fail("string is not terminated properly");
    return {};
  }
  return std::string(text);
}

std::string Reader::String() {
  const std::uint32_t length = Uint32();
  return Ok() ? Text(length) : std::string();
}

std::string Reader::ObjectPath() {
  std::string path = String();
  // The path is returned even when this check fails, so the caller must look at Ok before using
  // it.
  if (Ok() && (path.empty() || path[0] != '/')) Fail("object path does not start with /");
  return path;
}

std::string Reader::Signature() {
  const std::uint8_t length = Byte();
  return Ok() ? Text(length) : std::string();
}

std::string Reader::Bytes() {
  const std::uint32_t length = Uint32();
  std::string_view bytes;
  if (Ok() && length > kMaxArrayLength) Fail("array is too long");
  return Take(length, bytes) ? std::string(bytes) : std::string();
}

// Returns the offset where the elements end, for use with More. The length does not count the
// padding before the first element, so the end is computed after Align, which applies to empty
// arrays too. On failure the returned offset does not matter, because More then gives false.
std::size_t Reader::BeginArray(std::size_t element_alignment) {
  const std::uint32_t length = Uint32();
  if (Ok() && length > kMaxArrayLength) Fail("array is too long");
  if (!Align(element_alignment)) return pos_;
  if (length > data_.size() - pos_) {
    Fail("message is truncated");
    return pos_;
  }
  return pos_ + length;
}

bool Reader::More(std::size_t end) {
  // An element is read without regard to the array's end, so an overrun shows only here, after it.
  if (Ok() && pos_ > end) Fail("array element runs past the array's end");
  return Ok() && pos_ < end;
}

void Reader::BeginStruct() { Align(8); }

// Consumes only the signature; the caller reads the value next with the method for that type.
void Reader::Variant(std::string_view expected) {
  const std::string signature = Signature();
  if (Ok() && signature != expected) {
    Fail("expected a value of type " + std::string(expected) + ", got " + signature);
  }
}

void Reader::SkipVariant() { Skip("v"); }

void Reader::Skip(std::string_view signature) {
  std::size_t at = 0;
  // SkipAt indexes the signature without bounds checks of its own, so an incomplete type or a
  // second one is turned away first.
  if (SingleTypeLength(signature) != signature.size()) {
    Fail("bad type signature");
    return;
  }
  SkipAt(signature, at, 0);
}

// Passes over one value and moves `at` past its type. Strings, paths, signatures and booleans go
// through the ordinary readers, so skipped values must be well formed as well.
void Reader::SkipAt(std::string_view sig, std::size_t& at, int depth) {
  if (!Ok()) return;
  // A variant brings its own signature, so checking signatures one by one cannot limit how deep
  // variants nest; this running depth does.
  if (depth > kMaxDepth) {
    Fail("values nest too deeply");
    return;
  }
  const char code = sig[at++];
  std::string_view unused;
  switch (code) {
    case 'y':
      Byte();
      return;
    case 'b':
      Bool();
      return;
    case 'n':
    case 'q':
      if (Align(2)) Take(2, unused);
      return;
    case 'i':
    case 'u':
    case 'h':
      Uint32();
      return;
    case 'x':
    case 't':
    case 'd':
      if (Align(8)) Take(8, unused);
      return;
    case 's':
      String();
      return;
    case 'o':
      ObjectPath();
      return;
    case 'g':
      Signature();
      return;
    case 'v': {
      const std::string inner = Signature();
      // An empty signature has length 0 and would equal its own size, hence the separate test.
      if (Ok() && (inner.empty() || SingleTypeLength(inner) != inner.size())) {
        Fail("variant holds a bad type signature");
        return;
      }
      std::size_t inner_at = 0;
      if (Ok()) SkipAt(inner, inner_at, depth + 1);
      return;
    }
    case 'a': {
      const std::size_t element_end = TypeEnd(sig, at, depth);
      if (element_end == 0) {
        Fail("values nest too deeply");
        return;
      }
      const std::string_view element = sig.substr(at, element_end - at);
      // Moved past the element type before any element is read, so an enclosing struct finds its
      // next member even when the array is empty.
      at = element_end;
      const std::size_t end = BeginArray(AlignmentOf(element[0]));
      if (element == "y") {
        // Any byte is a valid element, so the whole run is jumped over; BeginArray has already
        // checked that its end lies inside the data.
        if (Ok()) pos_ = end;
        return;
      }
      while (More(end)) {
        // Starts from 0 on each pass, because the same type describes every element.
        std::size_t element_at = 0;
        SkipAt(element, element_at, depth + 1);
      }
      return;
    }
    case '(':
    case '{': {
      BeginStruct();
      const char close = code == '(' ? ')' : '}';
      while (Ok() && sig[at] != close) SkipAt(sig, at, depth + 1);
      // Steps over the closing bracket, leaving `at` on whatever follows the struct or entry.
      ++at;
      return;
    }
    default:
      Fail(std::string("unknown type code ") + code);
  }
}

// ---- Messages

std::string EncodeMessage(const Message& message) {
  Writer w;
  w.Byte('l');
  w.Byte(static_cast<std::uint8_t>(message.type));
  w.Byte(message.flags);
  w.Byte(1);  // protocol version
  w.Uint32(static_cast<std::uint32_t>(message.body.size()));
  w.Uint32(message.serial);
  const auto fields = w.BeginArray(8);
  WriteField(w, kPath, "o", message.path);
  WriteField(w, kInterface, "s", message.interface);
  WriteField(w, kMember, "s", message.member);
  WriteField(w, kErrorName, "s", message.error_name);
  // Zero means that the message answers nothing. The serial is a number, so it is written by hand
  // instead of through WriteField, which takes text.
  if (message.reply_serial != 0) {
    w.BeginStruct();
    w.Byte(kReplySerial);
    w.Variant("u");
    w.Uint32(message.reply_serial);
  }
  WriteField(w, kDestination, "s", message.destination);
  WriteField(w, kSender, "s", message.sender);
  WriteField(w, kSignature, "g", message.signature);
  // Closed before the padding, which belongs to the header but not to the array's length.
  w.EndArray(fields);
  w.Align(8);
  return w.Data() + message.body;
}

Result<std::size_t> MessageLength(std::string_view fixed_header) {
  if (fixed_header.size() < kFixedHeaderSize) return Fail("D-Bus message header is truncated");
  const char order = fixed_header[0];
  if (order != 'l' && order != 'B') return Fail("D-Bus message has an unknown byte order");
  if (fixed_header[3] != 1) return Fail("D-Bus message has an unknown protocol version");
  const bool big_endian = order == 'B';
  const std::size_t body = ReadRaw32(fixed_header, 4, big_endian);
  const std::size_t fields = ReadRaw32(fixed_header, 12, big_endian);
  // Each length is limited before the two are added, and the sum is limited again below.
  if (body > kMaxMessageSize || fields > kMaxMessageSize) return Fail("D-Bus message is too large");
  // The body starts at a multiple of 8. With a 16-byte fixed header, 61 bytes of fields and a body
  // of 5, the total is 80 + 5 = 85.
  const std::size_t total = Padded8(kFixedHeaderSize + fields) + body;
  if (total > kMaxMessageSize) return Fail("D-Bus message is too large");
  return total;
}

Result<Message> DecodeMessage(std::string_view bytes) {
  auto length = MessageLength(bytes);
  if (!length) return std::unexpected(length.error());
  if (*length != bytes.size()) return Fail("D-Bus message length does not match its header");

  Message m;
  m.big_endian = bytes[0] == 'B';
  const std::string_view body_bytes = bytes.substr(bytes.size() - ReadRaw32(bytes, 4, m.big_endian));
  // The reader sees the header alone, so no field can run into the body, and AtEnd below means the
  // body's first byte.
  Reader r(bytes.substr(0, bytes.size() - body_bytes.size()), m.big_endian);
  r.Byte();
  m.type = static_cast<MessageType>(r.Byte());
  m.flags = r.Byte();
  r.Byte();
  r.Uint32();
  m.serial = r.Uint32();
  // Byte order, version and body length were dealt with by MessageLength, so the reads above
  // merely step over them to reach the fields.
  const std::size_t end = r.BeginArray(8);
  while (r.More(end)) ReadField(r, m);
  r.Align(8);
  if (r.Ok() && !r.AtEnd()) r.Fail("header fields do not end where the body starts");
  if (r.Ok() && m.serial == 0) r.Fail("serial is zero");
  if (r.Ok() && !HasRequiredFields(m)) r.Fail("a required header field is missing");
  if (r.Ok() && !body_bytes.empty() && m.signature.empty()) r.Fail("body has no signature");
  if (!r.Ok()) return Fail(r.Failure("bad D-Bus message"));
  // Copied so that the message outlives `bytes`; ReadMessage erases them from its buffer right
  // after this call.
  m.body = std::string(body_bytes);
  return m;
}

}  // namespace dovrel::platform::dbus
