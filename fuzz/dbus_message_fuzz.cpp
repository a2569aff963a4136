// D-Bus messages from the session bus, and the Secret Service replies in
// them: any bytes either fail to decode or decode to a message that encodes
// and decodes back to the same fields; the reply parsers never crash on a
// body, whatever its signature claims.
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "platform/posix/dbus_wire.hpp"
#include "platform/posix/secret_wire.hpp"

using dovrel::platform::dbus::DecodeMessage;
using dovrel::platform::dbus::EncodeMessage;
using dovrel::platform::dbus::Message;

namespace {

bool SameFields(const Message& a, const Message& b) {
  return a.type == b.type && a.flags == b.flags && a.serial == b.serial && a.path == b.path &&
         a.interface == b.interface && a.member == b.member && a.error_name == b.error_name &&
         a.reply_serial == b.reply_serial && a.destination == b.destination && a.sender == b.sender &&
         a.signature == b.signature && a.body == b.body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto message = DecodeMessage(dovrel::fuzz::Bytes(data, size));
  if (!message) return 0;
  auto again = DecodeMessage(EncodeMessage(*message));
  FUZZ_CHECK(again, "a decoded message does not decode once encoded: %s", again.error().Message().c_str());
  FUZZ_CHECK(SameFields(*message, *again), "a message changed on its way through the encoder");

  namespace secret = dovrel::platform::secret;
  (void)secret::ParseSearchItems(*message);
  (void)secret::ParseSecrets(*message, "/org/freedesktop/secrets/collection/login/1");
  (void)secret::ParseOpenSession(*message);
  (void)secret::ParsePrompt(*message);
  auto body = message->BodyReader();
  if (dovrel::platform::dbus::SingleTypeLength(message->signature) == message->signature.size()) {
    body.Skip(message->signature);
  }
  return 0;
}
