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
  return a.Type == b.Type && a.Flags == b.Flags && a.Serial == b.Serial && a.Path == b.Path &&
         a.Interface == b.Interface && a.Member == b.Member && a.ErrorName == b.ErrorName &&
         a.ReplySerial == b.ReplySerial && a.Destination == b.Destination && a.Sender == b.Sender &&
         a.Signature == b.Signature && a.Body == b.Body;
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
  if (dovrel::platform::dbus::SingleTypeLength(message->Signature) == message->Signature.size()) {
    body.Skip(message->Signature);
  }
  return 0;
}
