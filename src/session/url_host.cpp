// The host part of a URL, read the way a strict URL parser reads it: only
// "scheme://authority..." has a host; user information before "@" is never
// part of it; a port must be decimal; control characters and spaces make
// the text no URL at all.
#include <algorithm>
#include <cctype>
#include <optional>

#include "session/store.hpp"

namespace dovrel::session {

namespace {

bool ValidScheme(std::string_view scheme) {
  if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme[0])) == 0) return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
  });
}

bool ValidPort(std::string_view port) {
  return std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The host with port of `url`; nullopt when it does not parse or has none.
std::optional<std::string_view> HostOf(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return std::nullopt;
  }
  std::string_view rest = url;
  if (const auto colon = rest.find(':'); colon != std::string_view::npos && ValidScheme(rest.substr(0, colon))) {
    rest.remove_prefix(colon + 1);
  }
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.empty() || authority.find(' ') != std::string_view::npos) return std::nullopt;
  // The port follows the last ":" that is not inside an IPv6 literal.
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    if (!ValidPort(authority.substr(colon + 1))) return std::nullopt;
    if (colon == 0) return std::nullopt;
  }
  return authority;
}

}  // namespace

std::string UserFor(std::string_view api_url) {
  if (auto host = HostOf(api_url)) return std::string(*host);
  return std::string(api_url);
}

}  // namespace dovrel::session
