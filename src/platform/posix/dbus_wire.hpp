// The D-Bus wire format: values marshalled with their alignment, and whole
// messages (fixed header, header fields, body). Pure: no sockets here, so
// every byte can be checked against a table. Messages are written
// little-endian; messages of either byte order are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace dovrel::platform::dbus {

/// Appends values to a body (or header) that starts 8-aligned, padding each
/// to its natural alignment.
class Writer {
 public:
  struct ArrayMark {
    std::size_t length_at;
    std::size_t start;
  };

  void Byte(std::uint8_t value);
  void Bool(bool value);
  void Uint32(std::uint32_t value);
  void String(std::string_view value);
  void ObjectPath(std::string_view value);
  void Signature(std::string_view value);
  /// An `ay`: length, then the bytes.
  void Bytes(std::string_view value);
  /// Starts an array whose elements align to `element_alignment` (8 for
  /// structs and dict entries); `EndArray` writes its length.
  ArrayMark BeginArray(std::size_t element_alignment);
  void EndArray(ArrayMark mark);
  /// Structs and dict entries start 8-aligned.
  void BeginStruct();
  /// The signature of a variant; the caller then writes one value of it.
  void Variant(std::string_view signature) { Signature(signature); }

  /// Pads with zero bytes up to a multiple of `alignment`.
  void Align(std::size_t alignment);

  const std::string& Data() const { return data_; }

 private:
  void Raw32(std::uint32_t value);

  std::string data_;
};

/// Reads values in order. The first fault (truncation, bad padding, a value
/// of the wrong kind) is kept, later reads yield empty values, and `ok()`
/// turns false, so a parser checks once at its end.
class Reader {
 public:
  Reader(std::string_view data, bool big_endian) : data_(data), big_endian_(big_endian) {}

  std::uint8_t Byte();
  bool Bool();
  std::uint32_t Uint32();
  std::string String();
  std::string ObjectPath();
  std::string Signature();
  std::string Bytes();
  /// Reads an array's length and padding; returns the offset where it ends.
  std::size_t BeginArray(std::size_t element_alignment);
  /// True while elements remain before `end` and nothing has failed.
  bool More(std::size_t end);
  void BeginStruct();
  /// Reads a variant's signature and fails unless it is `expected`.
  void Variant(std::string_view expected);
  /// Reads a variant and passes over its value, whatever its type.
  void SkipVariant();
  /// Passes over one value of the single complete type `signature`.
  void Skip(std::string_view signature);

  bool AtEnd() const { return pos_ == data_.size(); }
  bool Ok() const { return error_.empty(); }
  /// The first fault, prefixed with what was being read.
  Error Failure(std::string_view what) const;
  void Fail(std::string reason);
  /// Passes over zero padding up to a multiple of `alignment`.
  bool Align(std::size_t alignment);

 private:
  bool Take(std::size_t count, std::string_view& out);
  std::string Text(std::uint32_t length);
  void SkipAt(std::string_view signature, std::size_t& at, int depth);

  std::string_view data_;
  bool big_endian_;
  std::size_t pos_ = 0;
  std::string error_;
};

/// Lower-case hex digits of `bytes`, as the authentication lines carry data.
std::string HexOf(std::string_view bytes);

/// Length of the single complete type at the start of `signature`, or 0
/// when it is not one (unknown code, unclosed container, nesting too deep).
std::size_t SingleTypeLength(std::string_view signature);

enum class MessageType : std::uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3, Signal = 4 };

/// Flag of a call whose caller does not wait for a reply.
constexpr std::uint8_t kNoReplyExpected = 0x1;

/// One message; the header fields that are absent stay empty (or 0).
struct Message {
  MessageType type = MessageType::MethodCall;
  std::uint8_t flags = 0;
  std::uint32_t serial = 0;
  std::string path;
  std::string interface;
  std::string member;
  std::string error_name;
  std::uint32_t reply_serial = 0;
  std::string destination;
  std::string sender;
  std::string signature;
  std::string body;
  bool big_endian = false;

  /// A reader over the body, in the message's byte order.
  Reader BodyReader() const { return Reader(body, big_endian); }
};

/// The fixed part of a header: enough to learn the whole message's length.
constexpr std::size_t kFixedHeaderSize = 16;
/// The largest message the protocol allows (128 MiB).
constexpr std::size_t kMaxMessageSize = std::size_t{1} << 27;

/// The bytes of `message`, little-endian.
std::string EncodeMessage(const Message& message);
/// The length of the whole message that `fixed_header` (its first 16 bytes)
/// begins, or an error when those bytes are not a D-Bus header.
Result<std::size_t> MessageLength(std::string_view fixed_header);
/// Parses one whole message.
Result<Message> DecodeMessage(std::string_view bytes);

}  // namespace dovrel::platform::dbus
