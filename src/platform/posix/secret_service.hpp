// A session with the freedesktop Secret Service (gnome-keyring, KWallet,
// KeePassXC) over the session bus: the calls the credential store needs,
// with secrets encrypted in transit under a Diffie-Hellman session key.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "platform/posix/dbus_connection.hpp"
#include "platform/posix/secret_crypto.hpp"
#include "platform/posix/secret_wire.hpp"

namespace dovrel::platform::secret {

/// The collection new items go to: whichever the user made the default.
inline constexpr std::string_view kDefaultCollection = "/org/freedesktop/secrets/aliases/default";

class SecretService {
 public:
  /// Connects to the session bus and opens an encrypted session. A service
  /// that offers only unencrypted ("plain") sessions is refused.
  static Result<SecretService> Open();
  SecretService(SecretService&&) = default;
  ~SecretService() { Wipe(key_); }

  /// The items whose attributes include all of `attributes`.
  Result<SearchResult> Search(const Attributes& attributes);
  /// Unlocks `items` when the service can do so without asking the user;
  /// a lock that needs the user's password is a clear error, never a wait.
  Result<void> Unlock(const std::vector<std::string>& items);
  /// The secret of `item`, decrypted.
  Result<std::string> GetSecret(const std::string& item);
  /// Stores a new item in the default collection, replacing one with the
  /// same attributes.
  Result<void> CreateItem(std::string_view label, const Attributes& attributes, std::string_view secret);
  Result<void> Delete(const std::string& item);

 private:
  SecretService(std::unique_ptr<dbus::Connection> bus, std::string session, const AesKey& key)
      : bus_(std::move(bus)), session_(std::move(session)), key_(key) {}

  Result<dbus::Message> CallService(std::string_view path, std::string_view interface, std::string_view member,
                                    std::string_view signature, std::string body);
  Result<void> NoPrompt(const Result<dbus::Message>& reply, std::string_view what);

  std::unique_ptr<dbus::Connection> bus_;
  std::string session_;
  AesKey key_;
};

}  // namespace dovrel::platform::secret
