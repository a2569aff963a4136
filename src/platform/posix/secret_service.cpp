/*
 * Keeps sign-in secrets in the desktop keyring by calls over the session bus. Open agrees a key
 * with the service and stores it beside the session path; CreateItem encrypts under that key and
 * GetSecret decrypts under it, so key and session must stay together. CallService sends the
 * requests made after that, with bodies built and replies parsed by the secret_wire functions.
 * Replies that can ask for a password go through NoPrompt, which turns such a request into an
 * error.
 */
#include "platform/posix/secret_service.hpp"

namespace dovrel::platform::secret {

namespace {

constexpr std::string_view kBusName = "org.freedesktop.secrets";
constexpr std::string_view kServicePath = "/org/freedesktop/secrets";
constexpr std::string_view kServiceInterface = "org.freedesktop.Secret.Service";
constexpr std::string_view kContentType = "text/plain";

// Long enough for the bus to start the service on first use (gnome-keyring
// takes a few seconds on a cold start), short enough that a stuck service
// is reported rather than waited on for ever.
constexpr std::chrono::seconds kCallTimeout{20};

dbus::Message ServiceCall(std::string_view path, std::string_view interface, std::string_view member,
                          std::string_view signature, std::string body) {
  dbus::Message call;
  call.destination = kBusName;
  call.path = path;
  call.interface = interface;
  call.member = member;
  call.signature = signature;
  call.body = std::move(body);
  return call;
}

// True only for an error that As finds to be a RemoteError with exactly this name; when As finds
// none, the null check makes the answer false.
bool IsRemoteError(const Error& error, std::string_view name) {
  const auto* remote = error.As<dbus::RemoteError>();
  return remote != nullptr && remote->name == name;
}

}  // namespace

Result<SecretService> SecretService::Open() {
  auto address = dbus::SessionBusAddress();
  if (!address) return std::unexpected(address.error());
  auto bus = dbus::Connection::Open(*address, kCallTimeout);
  if (!bus) return std::unexpected(bus.error());
  auto keys = DhKeyPair::Generate();
  if (!keys) return std::unexpected(keys.error());

  // The signature must match the body: "s" is the algorithm name and "v" the variant holding our
  // public key.
  auto reply = (*bus)->Call(ServiceCall(kServicePath, kServiceInterface, "OpenSession", "sv",
                                        OpenSessionBody(kDhAlgorithm, keys->PublicKey())));
  if (!reply) {
    if (IsRemoteError(reply.error(), "org.freedesktop.DBus.Error.NotSupported")) {
      return Fail(
          "the Secret Service offers no encrypted session (only \"plain\"), and sign-in tokens are "
          "not sent over the bus unencrypted");
    }
    return Fail(Error::Wrap("secret service", reply.error()));
  }
  auto opened = ParseOpenSession(*reply);
  if (!opened) return std::unexpected(opened.error());
  // The service's output is its public key; combined with our private half it gives the key both
  // sides use, which itself never crosses the bus.
  auto key = keys->SharedKey(opened->output);
  if (!key) return std::unexpected(key.error());
  return SecretService(std::move(*bus), std::move(opened->path), *key);
}

Result<dbus::Message> SecretService::CallService(std::string_view path, std::string_view interface,
                                                 std::string_view member, std::string_view signature,
                                                 std::string body) {
  auto reply = bus_->Call(ServiceCall(path, interface, member, signature, std::move(body)));
  if (!reply) return Fail(Error::Wrap("secret service", reply.error()));
  return reply;
}

// Takes the whole result of a call, so callers can pass CallService straight in: a failed call
// comes back as its own error, and a reply is then checked for a prompt.
Result<void> SecretService::NoPrompt(const Result<dbus::Message>& reply, std::string_view what) {
  if (!reply) return std::unexpected(reply.error());
  auto prompt = ParsePrompt(*reply);
  if (!prompt) return std::unexpected(prompt.error());
  // The path "/" stands for "no prompt", so the request is already done; with another path it
  // still waits for the user and counts as failed here.
  if (*prompt != "/") {
    // The prompt would wait for the user at a password dialog; dismiss it
    // so the service does not keep it open for nobody.
    (void)CallService(*prompt, "org.freedesktop.Secret.Prompt", "Dismiss", "", "");
    return Fail("the keyring is locked and " + std::string(what) +
                " needs the user's password: unlock the keyring (for example by signing in to the desktop) "
                "and try again");
  }
  return {};
}

Result<SearchResult> SecretService::Search(const Attributes& attributes) {
  auto reply = CallService(kServicePath, kServiceInterface, "SearchItems", "a{ss}", SearchItemsBody(attributes));
  if (!reply) return std::unexpected(reply.error());
  return ParseSearchItems(*reply);
}

Result<void> SecretService::Unlock(const std::vector<std::string>& items) {
  return NoPrompt(CallService(kServicePath, kServiceInterface, "Unlock", "ao", ItemsBody(items)), "unlocking it");
}

Result<std::string> SecretService::GetSecret(const std::string& item) {
  // "aoo" is the array of item paths ("ao") followed by the session path ("o"), which tells the
  // service which session's key to encrypt the secret under.
  auto reply = CallService(kServicePath, kServiceInterface, "GetSecrets", "aoo", ItemsBody({item}, session_));
  if (!reply) return std::unexpected(reply.error());
  auto secret = ParseSecrets(*reply, item);
  if (!secret) return std::unexpected(secret.error());
  // The parameters carry the IV the service encrypted with, the same place CreateItem puts its
  // own.
  auto plain = Decrypt(key_, secret->parameters, secret->value);
  // Runs whether or not decryption worked, because the result is only returned afterwards.
  Wipe(secret->value);
  return plain;
}

Result<void> SecretService::CreateItem(std::string_view label, const Attributes& attributes, std::string_view secret) {
  // Each stored secret gets a new random IV, since the session key stays the same for all of them.
  auto iv = RandomIV();
  if (!iv) return std::unexpected(iv.error());
  auto value = Encrypt(key_, *iv, secret);
  if (!value) return std::unexpected(value.error());
  const WireSecret wire{session_, *iv, *value, std::string(kContentType)};
  // Kept in a named constant because it may be sent twice: each CallService takes its own copy, so
  // the second try sends the same bytes. The final true asks the service to replace an item with
  // equal attributes.
  const std::string body = CreateItemBody(label, attributes, wire, true);
  auto reply =
      CallService(kDefaultCollection, "org.freedesktop.Secret.Collection", "CreateItem", "a{sv}(oayays)b", body);
  if (!reply && IsRemoteError(reply.error(), "org.freedesktop.Secret.Error.IsLocked")) {
    // A locked default collection that opens without the user (no password,
    // or a session-unlocked one) is unlocked and the item written after all.
    if (auto unlocked = Unlock({std::string(kDefaultCollection)}); !unlocked) return unlocked;
    // Tried once more only; if the collection is locked again, the error falls through to NoPrompt
    // below and is returned.
    reply = CallService(kDefaultCollection, "org.freedesktop.Secret.Collection", "CreateItem", "a{sv}(oayays)b", body);
  }
  // gnome-keyring answers UnknownMethod when the alias leads nowhere.
  if (!reply && (IsRemoteError(reply.error(), "org.freedesktop.Secret.Error.NoSuchObject") ||
                 IsRemoteError(reply.error(), "org.freedesktop.DBus.Error.UnknownMethod"))) {
    return Fail(Error::Wrap("the Secret Service has no default keyring to store the sign-in in", reply.error()));
  }
  // Also hands back the errors not singled out above, so success needs both a good reply and no
  // prompt.
  return NoPrompt(reply, "storing the sign-in");
}

Result<void> SecretService::Delete(const std::string& item) {
  return NoPrompt(CallService(item, "org.freedesktop.Secret.Item", "Delete", "", ""), "deleting the sign-in");
}

}  // namespace dovrel::platform::secret
