// JSON reading and writing shared by every service record. The rules match
// what the service expects from a lenient peer: unknown members are ignored,
// missing or null members leave a field at its zero value, and a member of
// the wrong type is an error. Encode/Decode are the exception-free edge; the
// to_json/from_json functions of the records throw nlohmann's exceptions like
// any other nlohmann conversion.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "api/time.hpp"
#include "core/error.hpp"

namespace dovrel::api {

namespace json_detail {

template <class J>
void RequireObject(const J& j, const char* record) {
  if (!j.is_object()) {
    throw J::type_error::create(302, std::string("cannot read ") + j.type_name() + " as " + record, &j);
  }
}

/// A JSON number as the integer type T; a fraction is cut off. A number T
/// cannot hold (1e111, -1, 2^64 for an int64_t) is an error: converting it
/// unchecked is undefined.
template <class T, class J>
T ReadInteger(const J& j, const char* key) {
  using Limits = std::numeric_limits<T>;
  const auto out_of_range = [&] {
    return J::out_of_range::create(406, std::string("member ") + key + ": number out of range", &j);
  };
  if (j.is_number_float()) {
    // 2^digits is exact as a double and just past the largest value.
    const double v = j.template get<double>(), past = std::ldexp(1.0, Limits::digits);
    const double lowest = Limits::is_signed ? -past : 0.0;
    if (!(v >= lowest && v < past)) throw out_of_range();
    return static_cast<T>(v);
  }
  if (j.is_number_unsigned()) {
    const auto v = j.template get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(Limits::max())) throw out_of_range();
    return static_cast<T>(v);
  }
  if (j.is_number_integer()) {
    const auto v = j.template get<std::int64_t>();
    if (v < 0 && !Limits::is_signed) throw out_of_range();
    if (Limits::is_signed &&
        (v < static_cast<std::int64_t>(Limits::min()) || v > static_cast<std::int64_t>(Limits::max()))) {
      throw out_of_range();
    }
    return static_cast<T>(v);
  }
  return j.template get<T>();  // not a number: nlohmann's own type error
}

/// Copies member `key` into `out` unless it is absent or null.
template <class J, class T>
void Read(const J& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    out = ReadInteger<T>(*it, key);
  } else {
    it->get_to(out);
  }
}

template <class J>
void ReadTime(const J& j, const char* key, Time& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  auto parsed = ParseTime(it->template get<std::string>());
  if (!parsed) throw J::type_error::create(302, parsed.error().Message(), &j);
  out = *parsed;
}

template <class J>
void ReadTime(const J& j, const char* key, std::optional<Time>& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  Time t{};
  ReadTime(j, key, t);
  out = t;
}

/// Whether a member is left out of the JSON text when its value is empty.
enum class Omit : bool { Never, WhenEmpty };
inline constexpr Omit kOmitEmpty = Omit::WhenEmpty;

/// One JSON member of record `R`: its key and the field it maps to.
template <class R, class T>
struct Member {
  const char* key;
  T R::* field;
  Omit omit = Omit::Never;
};

/// A record's name (for error messages) and its members in wire order.
template <class R, class... M>
struct FieldList {
  const char* record;
  std::tuple<M...> members;
};

template <class R, class... M>
constexpr FieldList<R, M...> Members(const char* record, M... members) {
  return {record, {members...}};
}

template <class J, class T>
void Write(J& j, const char* key, const T& value, Omit omit) {
  if constexpr (std::is_same_v<T, Time>) {
    j[key] = FormatTime(value);
  } else if constexpr (std::is_same_v<T, std::optional<Time>>) {
    if (value) j[key] = FormatTime(*value);  // absent: no such member
  } else {
    if constexpr (requires { value.empty(); }) {
      if (omit == Omit::WhenEmpty && value.empty()) return;
    }
    j[key] = value;
  }
}

template <class J, class T>
void ReadMember(const J& j, const char* key, T& out) {
  if constexpr (std::is_same_v<T, Time> || std::is_same_v<T, std::optional<Time>>) {
    ReadTime(j, key, out);
  } else {
    Read(j, key, out);
  }
}

/// Drops nlohmann's "[json.exception.parse_error.101] " tag from a message.
std::string CleanMessage(std::string_view what);

}  // namespace json_detail

/// A record whose JSON members are listed by a `Fields` overload.
template <class R>
concept Described = requires { Fields(std::type_identity<R>{}); };

// Found by nlohmann through argument-dependent lookup. Written members follow
// the list's order when the target keeps order.
template <class J, Described R>
void to_json(J& j, const R& value) {
  constexpr auto fields = Fields(std::type_identity<R>{});
  j = J::object();
  std::apply([&](const auto&... m) { (json_detail::Write(j, m.key, value.*(m.field), m.omit), ...); }, fields.members);
}

template <class J, Described R>
void from_json(const J& j, R& value) {
  constexpr auto fields = Fields(std::type_identity<R>{});
  json_detail::RequireObject(j, fields.record);
  std::apply([&](const auto&... m) { (json_detail::ReadMember(j, m.key, value.*(m.field)), ...); }, fields.members);
}

/// Appends `text` as a JSON string literal, quotes included, exactly as the
/// Encode below writes it: UTF-8 as is, the short escapes for quote,
/// backslash and \b \f \n \r \t, "\u00XX" for the other control bytes, and
/// bytes that are not UTF-8 as U+FFFD. Long conversations are written
/// message by message with it, without a JSON document of the whole.
void AppendString(std::string& out, std::string_view text);

/// At least the size AppendString gives `text` (bytes that are not UTF-8
/// aside), for a buffer that long texts are written into without growing:
/// a grown buffer holds its old and its new bytes at once.
std::size_t StringSizeBound(std::string_view text);

/// Compact JSON text of a record, members in the record's field order.
/// Bytes that are not UTF-8 (a Latin-1 file, a folder name from another
/// system) go out as U+FFFD instead of throwing: JSON cannot carry them, and
/// one bad byte must not cost the whole request.
template <class T>
std::string Encode(const T& value) {
  nlohmann::ordered_json j = value;
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

/// Decodes the first JSON value of `text` into `out`, as a streaming decoder
/// would: text after that value is not looked at.
template <class T>
Result<> DecodeInto(std::string_view text, T& out) {
  try {
    std::istringstream in{std::string(text)};
    nlohmann::json j;
    in >> j;
    out = j.template get<T>();
    return {};
  } catch (const std::exception& e) {
    return Fail(json_detail::CleanMessage(e.what()));
  }
}

template <class T>
Result<T> Decode(std::string_view text) {
  T out{};
  if (auto ok = DecodeInto(text, out); !ok) return std::unexpected(ok.error());
  return out;
}

}  // namespace dovrel::api
