// Credential store on the freedesktop Secret Service (gnome-keyring, KWallet,
// KeePassXC), spoken to directly over the session bus (secret_service.hpp).
// Each secret is one item of the default collection with the attributes
// service and username, plus the schema attribute xdg:schema that libsecret
// programs write. Look-ups match on service and username alone, so an item
// stored by hand with
//   secret-tool store --label=... service dovrel username HOST:PORT
// is found by the program, and the program's items by secret-tool lookup.
//
// Every operation opens its own bus connection: the store is used a few
// times per run at most, and nothing is shared between threads.
#include "platform/credentials.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/posix/secret_service.hpp"

namespace dovrel::platform {

namespace {

using secret::Attributes;
using secret::SecretService;

constexpr std::string_view kSchemaName = "org.dovrel.Credential";

Attributes LookupAttributes(std::string_view service, std::string_view user) {
  return {{"service", std::string(service)}, {"username", std::string(user)}};
}

Attributes OwnAttributes(std::string_view service, std::string_view user) {
  Attributes attributes = LookupAttributes(service, user);
  attributes.emplace_back("xdg:schema", kSchemaName);
  return attributes;
}

std::vector<std::string> AllItems(const secret::SearchResult& found) {
  std::vector<std::string> items = found.unlocked;
  items.insert(items.end(), found.locked.begin(), found.locked.end());
  return items;
}

// The service replaces an item only when all its attributes match, and an
// item stored by hand (secret-tool, no schema attribute) differs from ours.
// Left in place, such an item would shadow every later save and hand back a
// refresh token that has since been used up, so once our item is written
// the other items of (service, user) are removed.
Result<void> RemoveForeignItems(SecretService& store, std::string_view service, std::string_view user) {
  auto all = store.Search(LookupAttributes(service, user));
  if (!all) return std::unexpected(all.error());
  auto own = store.Search(OwnAttributes(service, user));
  if (!own) return std::unexpected(own.error());
  const std::vector<std::string> keep = AllItems(*own);
  for (const std::string& item : AllItems(*all)) {
    if (std::ranges::find(keep, item) != keep.end()) continue;
    if (auto removed = store.Delete(item); !removed) return removed;
  }
  return {};
}

class SecretServiceCredentials final : public Credentials {
 public:
  Result<std::string> Get(std::string_view service, std::string_view user) override {
    auto store = SecretService::Open();
    if (!store) return std::unexpected(store.error());
    auto found = store->Search(LookupAttributes(service, user));
    if (!found) return std::unexpected(found.error());
    if (!found->unlocked.empty()) return store->GetSecret(found->unlocked.front());
    if (found->locked.empty()) return Fail(ErrCredentialNotFound);
    const std::string& item = found->locked.front();
    if (auto unlocked = store->Unlock({item}); !unlocked) return std::unexpected(unlocked.error());
    return store->GetSecret(item);
  }

  Result<void> Set(std::string_view service, std::string_view user, std::string_view secret) override {
    auto store = SecretService::Open();
    if (!store) return std::unexpected(store.error());
    const std::string label = "Dovrel sign-in (" + std::string(user) + ")";
    if (auto created = store->CreateItem(label, OwnAttributes(service, user), secret); !created) return created;
    return RemoveForeignItems(*store, service, user);
  }

  Result<void> Delete(std::string_view service, std::string_view user) override {
    auto store = SecretService::Open();
    if (!store) return std::unexpected(store.error());
    auto found = store->Search(LookupAttributes(service, user));
    if (!found) return std::unexpected(found.error());
    if (found->unlocked.empty() && found->locked.empty()) return Fail(ErrCredentialNotFound);
    if (!found->locked.empty()) {
      if (auto unlocked = store->Unlock(found->locked); !unlocked) return unlocked;
    }
    for (const std::string& item : AllItems(*found)) {
      if (auto removed = store->Delete(item); !removed) return removed;
    }
    return {};
  }
};

}  // namespace

Credentials& SystemCredentials() {
  static SecretServiceCredentials credentials;
  return credentials;
}

}  // namespace dovrel::platform
