// The bodies of the Secret Service calls the credential store makes, and
// the parsing of their replies. Pure, so that damaged replies can be tried
// by the table: each gives an error, never a crash or a half-read value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "platform/posix/dbus_wire.hpp"

namespace dovrel::platform::secret {

/// Attribute names and values, in the order they are sent.
using Attributes = std::vector<std::pair<std::string, std::string>>;

/// The items a search found: those readable now, and those behind a lock.
struct SearchResult {
  std::vector<std::string> unlocked;
  std::vector<std::string> locked;
};

/// A secret as the service carries it: (session, parameters, value, content type).
struct WireSecret {
  std::string session;
  std::string parameters;
  std::string value;
  std::string content_type;
};

/// OpenSession's reply: the service's output (its public key) and the session.
struct OpenedSession {
  std::string output;
  std::string path;
};

/// The body of OpenSession for `algorithm` with `input` (an `ay` in a variant).
std::string OpenSessionBody(std::string_view algorithm, std::string_view input);
/// The body of SearchItems: the attributes as `a{ss}`.
std::string SearchItemsBody(const Attributes& attributes);
/// The body of Unlock and GetSecrets: the item paths, then (for GetSecrets) the session.
std::string ItemsBody(const std::vector<std::string>& items, std::string_view session = {});
/// The body of CreateItem: label and attributes as properties, the secret, replace.
std::string CreateItemBody(std::string_view label, const Attributes& attributes, const WireSecret& secret,
                           bool replace);

Result<OpenedSession> ParseOpenSession(const dbus::Message& reply);
Result<SearchResult> ParseSearchItems(const dbus::Message& reply);
/// The secret of `item` in a GetSecrets reply (`a{o(oayays)}`).
Result<WireSecret> ParseSecrets(const dbus::Message& reply, std::string_view item);
/// The prompt path of a reply that ends in one: Unlock (`aoo`), CreateItem
/// (`oo`) and Delete (`o`); "/" when no prompt is needed.
Result<std::string> ParsePrompt(const dbus::Message& reply);

}  // namespace dovrel::platform::secret
