// Credential store on the freedesktop Secret Service (gnome-keyring, KWallet)
// through libsecret. Each secret is one item of the default collection with
// the attributes service and username. The schema does not match on its own
// name, so an item stored by hand with
//   secret-tool store --label=... service dovrel username HOST:PORT
// is found by the program, and the program's items by secret-tool lookup.
//
// libsecret drags GLib, GIO, GObject, gcrypt and a dozen more libraries into
// the process, so it is opened on the first use of the store instead of at
// start: `version`, `config`, `help` and every command without a sign-in
// never load it. Its header gives the types and signatures; the functions
// come through dlsym.
#include <dlfcn.h>
#include <libsecret/secret.h>

#include <string>
#include <string_view>

#include "platform/credentials.hpp"

namespace dovrel::platform {

namespace {

constexpr const char* kSchemaName = "org.dovrel.Credential";
constexpr const char* kLibrary = "libsecret-1.so.0";

// The functions of libsecret and GLib this store calls. dlsym on libsecret's
// handle also finds GLib's, which libsecret itself loads.
struct SecretApi {
  decltype(&secret_password_lookup_sync) password_lookup_sync;
  decltype(&secret_password_store_sync) password_store_sync;
  decltype(&secret_password_clear_sync) password_clear_sync;
  decltype(&secret_password_free) password_free;
  decltype(&secret_attributes_build) attributes_build;
  decltype(&secret_service_search_sync) service_search_sync;
  decltype(&secret_item_get_schema_name) item_get_schema_name;
  decltype(&secret_item_delete_sync) item_delete_sync;
  decltype(&g_hash_table_unref) hash_table_unref;
  decltype(&g_list_free_full) list_free_full;
  decltype(&g_object_unref) object_unref;
  decltype(&g_error_free) error_free;
  decltype(&g_free) free;
};

template <class Fn>
bool Bind(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(::dlsym(library, name));
  return fn != nullptr;
}

Result<SecretApi> OpenSecretApi() {
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return Fail(std::string("the Secret Service library is missing (install libsecret-1-0): ") +
                ::dlerror());
  }
  // Never closed: GLib keeps threads and type registrations for the process.
  SecretApi api{};
  const bool bound = Bind(library, "secret_password_lookup_sync", api.password_lookup_sync) &&
                     Bind(library, "secret_password_store_sync", api.password_store_sync) &&
                     Bind(library, "secret_password_clear_sync", api.password_clear_sync) &&
                     Bind(library, "secret_password_free", api.password_free) &&
                     Bind(library, "secret_attributes_build", api.attributes_build) &&
                     Bind(library, "secret_service_search_sync", api.service_search_sync) &&
                     Bind(library, "secret_item_get_schema_name", api.item_get_schema_name) &&
                     Bind(library, "secret_item_delete_sync", api.item_delete_sync) &&
                     Bind(library, "g_hash_table_unref", api.hash_table_unref) &&
                     Bind(library, "g_list_free_full", api.list_free_full) &&
                     Bind(library, "g_object_unref", api.object_unref) &&
                     Bind(library, "g_error_free", api.error_free) &&
                     Bind(library, "g_free", api.free);
  if (!bound) return Fail(std::string(kLibrary) + " lacks a function: " + ::dlerror());
  return api;
}

// Opened once, by the first caller; later callers share the outcome.
Result<const SecretApi*> Api() {
  static const Result<SecretApi> api = OpenSecretApi();
  if (!api) return std::unexpected(api.error());
  return &*api;
}

const SecretSchema* Schema() {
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
Error TakeError(const SecretApi& api, GError* error) {
  Error e(error != nullptr && error->message != nullptr ? error->message
                                                         : "secret service failed");
  if (error != nullptr) api.error_free(error);
  return e;
}

// The service replaces an item only when all its attributes match, and an
// item stored by hand (secret-tool, generic schema) differs from ours in its
// schema attribute. Left in place, such an item would shadow every later
// save and hand back a refresh token that has since been used up, so once
// our item is written the other items of (service, user) are removed.
Result<void> RemoveForeignItems(const SecretApi& api, const std::string& service, const std::string& user) {
  GHashTable* attributes =
      api.attributes_build(Schema(), "service", service.c_str(), "username", user.c_str(), nullptr);
  GError* error = nullptr;
  GList* items = api.service_search_sync(nullptr, Schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error);
  api.hash_table_unref(attributes);
  for (GList* it = items; it != nullptr && error == nullptr; it = it->next) {
    auto* item = static_cast<SecretItem*>(it->data);
    gchar* name = api.item_get_schema_name(item);
    if (name == nullptr || std::string_view(name) != kSchemaName) {
      api.item_delete_sync(item, nullptr, &error);
    }
    api.free(name);
  }
  api.list_free_full(items, api.object_unref);
  if (error != nullptr) return Fail(TakeError(api, error));
  return {};
}

class SecretServiceCredentials final : public Credentials {
 public:
  Result<std::string> Get(std::string_view service, std::string_view user) override {
    auto api = Api();
    if (!api) return std::unexpected(api.error());
    const std::string s(service), u(user);
    GError* error = nullptr;
    gchar* secret =
        (*api)->password_lookup_sync(Schema(), nullptr, &error, "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error != nullptr) {
      if (secret != nullptr) (*api)->password_free(secret);
      return Fail(TakeError(**api, error));
    }
    if (secret == nullptr) return Fail(ErrCredentialNotFound);
    std::string out(secret);
    (*api)->password_free(secret);  // wipes the copy libsecret made
    return out;
  }

  Result<void> Set(std::string_view service, std::string_view user,
                   std::string_view secret) override {
    auto api = Api();
    if (!api) return std::unexpected(api.error());
    const std::string s(service), u(user), value(secret);
    const std::string label = "Dovrel sign-in (" + u + ")";
    GError* error = nullptr;
    const gboolean ok =
        (*api)->password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                                    "service", s.c_str(), "username", u.c_str(), nullptr);
    if (!ok || error != nullptr) return Fail(TakeError(**api, error));
    return RemoveForeignItems(**api, s, u);
  }

  Result<void> Delete(std::string_view service, std::string_view user) override {
    auto api = Api();
    if (!api) return std::unexpected(api.error());
    const std::string s(service), u(user);
    GError* error = nullptr;
    const gboolean removed =
        (*api)->password_clear_sync(Schema(), nullptr, &error, "service", s.c_str(), "username", u.c_str(), nullptr);
    if (error != nullptr) return Fail(TakeError(**api, error));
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
