// Credential store on the freedesktop Secret Service (gnome-keyring, KWallet)
// through libsecret. Each secret is one item of the default collection with
// the attributes service and username. The schema does not match on its own
// name, so an item stored by hand with
//   secret-tool store --label=... service dovrel username HOST:PORT
// is found by the program, and the program's items by secret-tool lookup.
#include <libsecret/secret.h>

#include <string>
#include <string_view>

#include "platform/credentials.hpp"

namespace dovrel::platform {

namespace {

constexpr const char* kSchemaName = "org.dovrel.Credential";

const SecretSchema* schema() {
  static const SecretSchema kSchema = [] {
    SecretSchema s{};
    s.name = kSchemaName;
    s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &kSchema;
}

// Turns a GError into our error value and frees it. libsecret's messages
// describe the store ("Cannot autolaunch D-Bus ...") and never the secret.
Error takeError(GError* error) {
  Error e(error != nullptr && error->message != nullptr ? error->message
                                                         : "secret service failed");
  if (error != nullptr) g_error_free(error);
  return e;
}

// The service replaces an item only when all its attributes match, and an
// item stored by hand (secret-tool, generic schema) differs from ours in its
// schema attribute. Left in place, such an item would shadow every later
// save and hand back a refresh token that has since been used up, so once
// our item is written the other items of (service, user) are removed.
Result<void> removeForeignItems(const std::string& service, const std::string& user) {
  GHashTable* attributes = secret_attributes_build(schema(), "service", service.c_str(),
                                                   "username", user.c_str(), nullptr);
  GError* error = nullptr;
  GList* items = secret_service_search_sync(nullptr, schema(), attributes, SECRET_SEARCH_ALL,
                                            nullptr, &error);
  g_hash_table_unref(attributes);
  for (GList* it = items; it != nullptr && error == nullptr; it = it->next) {
    auto* item = static_cast<SecretItem*>(it->data);
    gchar* name = secret_item_get_schema_name(item);
    if (name == nullptr || std::string_view(name) != kSchemaName) {
      secret_item_delete_sync(item, nullptr, &error);
    }
    g_free(name);
  }
  g_list_free_full(items, g_object_unref);
  if (error != nullptr) return Fail(takeError(error));
  return {};
}

class SecretServiceCredentials final : public Credentials {
 public:
  Result<std::string> Get(std::string_view service, std::string_view user) override {
    const std::string s(service), u(user);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(),
                                                "username", u.c_str(), nullptr);
    if (error != nullptr) {
      if (secret != nullptr) secret_password_free(secret);
      return Fail(takeError(error));
    }
    if (secret == nullptr) return Fail(ErrCredentialNotFound);
    std::string out(secret);
    secret_password_free(secret);  // wipes the copy libsecret made
    return out;
  }

  Result<void> Set(std::string_view service, std::string_view user,
                   std::string_view secret) override {
    const std::string s(service), u(user), value(secret);
    const std::string label = "Dovrel sign-in (" + u + ")";
    GError* error = nullptr;
    const gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.c_str(), nullptr, &error, "service", s.c_str(),
                                   "username", u.c_str(), nullptr);
    if (!ok || error != nullptr) return Fail(takeError(error));
    return removeForeignItems(s, u);
  }

  Result<void> Delete(std::string_view service, std::string_view user) override {
    const std::string s(service), u(user);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service",
                                                        s.c_str(), "username", u.c_str(), nullptr);
    if (error != nullptr) return Fail(takeError(error));
    if (!removed) return Fail(ErrCredentialNotFound);
    return {};
  }
};

}  // namespace

Credentials& SystemCredentials() {
  static SecretServiceCredentials credentials;
  return credentials;
}

}  // namespace dovrel::platform
