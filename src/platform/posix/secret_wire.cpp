/*
 * Translates between the program's structures and the D-Bus bodies of the Secret Service calls.
 * The builders write fields in the exact order of the signature the caller sends, as the bytes
 * themselves carry no types outside variants. The parsers work in three steps: ExpectSignature
 * checks the reply's type, a Reader takes the fields in that order, and Finish gives out the value
 * only if the reading succeeded and used up the body.
 */
#include "platform/posix/secret_wire.hpp"

namespace dovrel::platform::secret {

namespace {

void WriteAttributes(dbus::Writer& w, const Attributes& attributes) {
  // The 8 is the alignment D-Bus requires for dict entries, which are laid out like structs; hence
  // BeginStruct for each pair. Arrays of paths use 4, the alignment of their length field.
  const auto dict = w.BeginArray(8);
  for (const auto& [name, value] : attributes) {
    w.BeginStruct();
    w.String(name);
    w.String(value);
  }
  w.EndArray(dict);
}

std::vector<std::string> ReadPaths(dbus::Reader& r) {
  std::vector<std::string> paths;
  const std::size_t end = r.BeginArray(4);
  while (r.More(end)) paths.push_back(r.ObjectPath());
  return paths;
}

Result<void> ExpectSignature(const dbus::Message& reply, std::string_view signature, std::string_view call) {
  // Checked before any reading, because the same bytes read as other types would give wrong
  // values.
  if (reply.signature == signature) return {};
  return Fail("the Secret Service answered " + std::string(call) + " with a reply of type \"" + reply.signature +
              "\" instead of \"" + std::string(signature) + "\"");
}

// The reader must have consumed exactly the body: anything else means the
// reply was not what its signature claimed.
template <class T>
Result<T> Finish(dbus::Reader& r, T value, std::string_view call) {
  // Trailing bytes are reported only when nothing failed earlier, so the first failure keeps its
  // message.
  if (r.Ok() && !r.AtEnd()) r.Fail("trailing bytes after the reply");
  if (!r.Ok()) return Fail(r.Failure("bad reply of the Secret Service to " + std::string(call)));
  return value;
}

}  // namespace

std::string OpenSessionBody(std::string_view algorithm, std::string_view input) {
  dbus::Writer w;
  w.String(algorithm);
  w.Variant("ay");
  w.Bytes(input);
  return w.Data();
}

std::string SearchItemsBody(const Attributes& attributes) {
  dbus::Writer w;
  WriteAttributes(w, attributes);
  return w.Data();
}

std::string ItemsBody(const std::vector<std::string>& items, std::string_view session) {
  dbus::Writer w;
  const auto paths = w.BeginArray(4);
  for (const std::string& item : items) w.ObjectPath(item);
  w.EndArray(paths);
  // Without a session the body is just "ao", as Unlock needs; with one it becomes "aoo" for
  // GetSecrets.
  if (!session.empty()) w.ObjectPath(session);
  return w.Data();
}

std::string CreateItemBody(std::string_view label, const Attributes& attributes, const WireSecret& secret,
                           bool replace) {
  dbus::Writer w;
  const auto properties = w.BeginArray(8);
  w.BeginStruct();
  w.String("org.freedesktop.Secret.Item.Label");
  w.Variant("s");
  w.String(label);
  w.BeginStruct();
  w.String("org.freedesktop.Secret.Item.Attributes");
  w.Variant("a{ss}");
  WriteAttributes(w, attributes);
  // The properties end here, after two entries; the struct that follows is the "(oayays)"
  // argument, not a third property.
  w.EndArray(properties);
  w.BeginStruct();
  w.ObjectPath(secret.session);
  w.Bytes(secret.parameters);
  w.Bytes(secret.value);
  w.String(secret.content_type);
  w.Bool(replace);
  return w.Data();
}

Result<OpenedSession> ParseOpenSession(const dbus::Message& reply) {
  if (auto ok = ExpectSignature(reply, "vo", "OpenSession"); !ok) return std::unexpected(ok.error());
  dbus::Reader r = reply.BodyReader();
  OpenedSession session;
  r.Variant("ay");
  session.output = r.Bytes();
  session.path = r.ObjectPath();
  return Finish(r, std::move(session), "OpenSession");
}

Result<SearchResult> ParseSearchItems(const dbus::Message& reply) {
  if (auto ok = ExpectSignature(reply, "aoao", "SearchItems"); !ok) return std::unexpected(ok.error());
  dbus::Reader r = reply.BodyReader();
  SearchResult found;
  found.unlocked = ReadPaths(r);
  found.locked = ReadPaths(r);
  return Finish(r, std::move(found), "SearchItems");
}

Result<WireSecret> ParseSecrets(const dbus::Message& reply, std::string_view item) {
  if (auto ok = ExpectSignature(reply, "a{o(oayays)}", "GetSecrets"); !ok) return std::unexpected(ok.error());
  dbus::Reader r = reply.BodyReader();
  WireSecret wanted;
  bool found = false;
  const std::size_t end = r.BeginArray(8);
  while (r.More(end)) {
    r.BeginStruct();
    const std::string path = r.ObjectPath();
    r.BeginStruct();
    // Braced initialisation evaluates from left to right, so the four reads follow the wire order:
    // session, parameters, value, content type. Plain call arguments would not guarantee that.
    WireSecret secret{r.ObjectPath(), r.Bytes(), r.Bytes(), r.String()};
    // An entry is kept only if all its reads worked; should the path occur twice, the later one
    // wins.
    if (r.Ok() && path == item) {
      wanted = std::move(secret);
      found = true;
    }
  }
  auto parsed = Finish(r, std::move(wanted), "GetSecrets");
  // Tested after Finish, so a damaged reply reports its damage and not a missing item.
  if (parsed && !found) return Fail("the Secret Service returned no secret for the item");
  return parsed;
}

Result<std::string> ParsePrompt(const dbus::Message& reply) {
  const std::string& signature = reply.signature;
  if (signature != "aoo" && signature != "oo" && signature != "o") {
    return Fail("the Secret Service answered with a reply of type \"" + signature + "\" where a prompt belongs");
  }
  dbus::Reader r = reply.BodyReader();
  // The leading paths are not needed but must be read to reach the prompt: in an "oo" reply the
  // first path is skipped and the second returned.
  if (signature == "aoo") ReadPaths(r);
  if (signature == "oo") r.ObjectPath();
  std::string prompt = r.ObjectPath();
  return Finish(r, std::move(prompt), "a call that may prompt");
}

}  // namespace dovrel::platform::secret
