// The Secret Service call bodies and reply parsers: what is sent reads back
// as the service will read it, and damaged replies give errors.
#include "platform/posix/secret_wire.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace dovrel::platform::secret {
namespace {

using dbus::Message;
using dbus::Reader;
using dbus::Writer;

// Builds a method return around whatever `write` puts in the body. The signature is not derived
// from those writes, so the caller must keep the two in step or the parsers see a malformed reply.
Message Reply(std::string signature, const std::function<void(Writer&)>& write) {
  Message m;
  m.type = dbus::MessageType::MethodReturn;
  m.signature = std::move(signature);
  Writer w;
  write(w);
  m.body = w.Data();
  return m;
}

// The argument of BeginArray is the alignment of the elements: 4 for object paths, 8 for structs
// and dict entries. An array's byte length stands before its elements but is known only after
// them, hence the mark handed to EndArray.
void WritePaths(Writer& w, std::initializer_list<const char*> paths) {
  const auto a = w.BeginArray(4);
  for (const char* p : paths) w.ObjectPath(p);
  w.EndArray(a);
}

// Two paths in the first array and one in the second, so a parser that swapped unlocked and locked
// items would be caught.
Message SearchReply() {
  return Reply("aoao", [](Writer& w) {
    WritePaths(w, {"/org/freedesktop/secrets/collection/login/1", "/org/freedesktop/secrets/collection/login/2"});
    WritePaths(w, {"/org/freedesktop/secrets/collection/other/7"});
  });
}

// Maps each item path to its secret: session, parameters, value and content type. The parameters
// and value contain the item's path, which shows whose secret a parser picked.
Message SecretsReply() {
  return Reply("a{o(oayays)}", [](Writer& w) {
    const auto a = w.BeginArray(8);
    for (const char* item : {"/i/1", "/i/2"}) {
      // A dict entry is laid out like a struct, so the first BeginStruct opens the entry and the
      // second the secret inside it.
      w.BeginStruct();
      w.ObjectPath(item);
      w.BeginStruct();
      w.ObjectPath("/s/1");
      w.Bytes(std::string("iv-") + item);
      w.Bytes(std::string("value-") + item);
      w.String("text/plain");
    }
    w.EndArray(a);
  });
}

Message OpenSessionReply() {
  return Reply("vo", [](Writer& w) {
    // A variant carries its own signature ahead of its value, so the type is written first and the
    // bytes follow.
    w.Variant("ay");
    w.Bytes("peer-key");
    w.ObjectPath("/org/freedesktop/secrets/session/s1");
  });
}

TEST(SecretWire, RepliesAreParsed) {
  auto found = ParseSearchItems(SearchReply());
  ASSERT_TRUE(found) << found.error().Message();
  EXPECT_EQ(found->unlocked.size(), 2u);
  EXPECT_EQ(found->unlocked[1], "/org/freedesktop/secrets/collection/login/2");
  EXPECT_EQ(found->locked, std::vector<std::string>{"/org/freedesktop/secrets/collection/other/7"});

  // Asks for the second item, so the parser has to step over the first entry correctly to reach
  // it.
  auto secret = ParseSecrets(SecretsReply(), "/i/2");
  ASSERT_TRUE(secret) << secret.error().Message();
  EXPECT_EQ(secret->session, "/s/1");
  EXPECT_EQ(secret->parameters, "iv-/i/2");
  EXPECT_EQ(secret->value, "value-/i/2");
  EXPECT_EQ(secret->content_type, "text/plain");
  EXPECT_FALSE(ParseSecrets(SecretsReply(), "/i/3")) << "an item the reply lacks";

  auto session = ParseOpenSession(OpenSessionReply());
  ASSERT_TRUE(session) << session.error().Message();
  EXPECT_EQ(session->output, "peer-key");
  EXPECT_EQ(session->path, "/org/freedesktop/secrets/session/s1");
}

// The three shapes differ in what precedes the prompt: a list of paths, a single path, or nothing.
// The path "/" means that no prompt is needed and is handed back as it is, not turned into an
// error.
TEST(SecretWire, PromptIsTheLastPathOfEachReplyShape) {
  const std::pair<Message, const char*> cases[] = {
      {Reply("aoo",
             [](Writer& w) {
               WritePaths(w, {"/i/1"});
               w.ObjectPath("/");
             }),
       "/"},
      {Reply("oo",
             [](Writer& w) {
               w.ObjectPath("/i/1");
               w.ObjectPath("/prompt/u3");
             }),
       "/prompt/u3"},
      {Reply("o", [](Writer& w) { w.ObjectPath("/prompt/d1"); }), "/prompt/d1"},
  };
  for (const auto& [reply, prompt] : cases) {
    auto got = ParsePrompt(reply);
    ASSERT_TRUE(got) << reply.signature << ": " << got.error().Message();
    EXPECT_EQ(*got, prompt) << reply.signature;
  }
  // A string and an object path have the same bytes on the wire, so only the signature can give
  // this one away.
  EXPECT_FALSE(ParsePrompt(Reply("s", [](Writer& w) { w.String("/"); })));
}

// Each entry pairs a good reply with its parser, reduced to whether it succeeded.
TEST(SecretWire, DamagedRepliesAreErrors) {
  using Parse = std::function<bool(const Message&)>;
  const std::pair<Message, Parse> replies[] = {
      {SearchReply(), [](const Message& m) { return ParseSearchItems(m).has_value(); }},
      {SecretsReply(), [](const Message& m) { return ParseSecrets(m, "/i/2").has_value(); }},
      {OpenSessionReply(), [](const Message& m) { return ParseOpenSession(m).has_value(); }},
      {Reply("oo",
             [](Writer& w) {
               w.ObjectPath("/i/1");
               w.ObjectPath("/");
             }),
       [](const Message& m) { return ParsePrompt(m).has_value(); }},
  };
  for (const auto& [good, parse] : replies) {
    // The undamaged reply must parse first; otherwise the failures below would prove nothing.
    ASSERT_TRUE(parse(good)) << good.signature;
    // Tries each shorter length, from an empty body to one lacking just its last byte, so a cut
    // inside a length, padding or text is covered.
    for (std::size_t cut = 0; cut < good.body.size(); ++cut) {
      Message damaged = good;
      damaged.body.resize(cut);
      EXPECT_FALSE(parse(damaged)) << good.signature << " cut at " << cut;
    }
    Message longer = good;
    // Zeros could be mistaken for alignment padding, yet a body must end exactly where its last
    // value does.
    longer.body += std::string(8, '\0');
    EXPECT_FALSE(parse(longer)) << good.signature << " with trailing bytes";
    Message retyped = good;
    retyped.signature = "s";
    EXPECT_FALSE(parse(retyped)) << good.signature << " under another signature";
  }
  // A "plain" session answers with an empty string where our key exchange
  // expects the service's public key.
  EXPECT_FALSE(ParseOpenSession(Reply("vo", [](Writer& w) {
    // The outer signature is still "vo", so the parser has to look at the type inside the variant.
    w.Variant("s");
    w.String("");
    w.ObjectPath("/s");
  })));
}

TEST(SecretWire, CreateItemBodyReadsBackAsTheServiceSeesIt) {
  const Attributes attributes{{"service", "dovrel"}, {"username", "h:1"}, {"xdg:schema", "org.dovrel.Credential"}};
  const WireSecret secret{"/s/1", "0123456789abcdef", "ciphertext", "text/plain"};
  const std::string body = CreateItemBody("Dovrel sign-in (h:1)", attributes, secret, true);

  Reader r(body, false);
  std::string label;
  Attributes read_back;
  // BeginArray returns where the array ends, and More(end) keeps the loop going until the reader
  // gets there.
  const std::size_t end = r.BeginArray(8);
  while (r.More(end)) {
    r.BeginStruct();
    const std::string property = r.String();
    // The properties form a dict, so the loop takes them in either order; an unexpected name ends
    // the test.
    if (property == "org.freedesktop.Secret.Item.Label") {
      r.Variant("s");
      label = r.String();
    } else {
      ASSERT_EQ(property, "org.freedesktop.Secret.Item.Attributes");
      r.Variant("a{ss}");
      const std::size_t dict_end = r.BeginArray(8);
      while (r.More(dict_end)) {
        r.BeginStruct();
        // Read in a statement of its own: with two reads in one argument list the compiler could
        // run them in either order and swap name and value.
        std::string name = r.String();
        read_back.emplace_back(std::move(name), r.String());
      }
    }
  }
  // The secret follows the properties, and the replace flag comes last.
  r.BeginStruct();
  EXPECT_EQ(r.ObjectPath(), "/s/1");
  EXPECT_EQ(r.Bytes(), "0123456789abcdef");
  EXPECT_EQ(r.Bytes(), "ciphertext");
  EXPECT_EQ(r.String(), "text/plain");
  EXPECT_TRUE(r.Bool());
  EXPECT_TRUE(r.Ok());
  // Ok() covers the reads above in one check, and AtEnd() shows that the body holds nothing beyond
  // them.
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(label, "Dovrel sign-in (h:1)");
  EXPECT_EQ(read_back, attributes);
}

TEST(SecretWire, CallBodiesCarryTheirArguments) {
  const std::string open_body = OpenSessionBody("dh-ietf1024-sha256-aes128-cbc-pkcs7", "key");
  Reader open(open_body, false);
  EXPECT_EQ(open.String(), "dh-ietf1024-sha256-aes128-cbc-pkcs7");
  open.Variant("ay");
  EXPECT_EQ(open.Bytes(), "key");
  EXPECT_TRUE(open.Ok() && open.AtEnd());

  // The item list comes before the session path; two items make sure that the array is not cut
  // after one.
  const std::string items_body = ItemsBody({"/i/1", "/i/2"}, "/s/1");
  Reader items(items_body, false);
  std::vector<std::string> paths;
  const std::size_t end = items.BeginArray(4);
  while (items.More(end)) paths.push_back(items.ObjectPath());
  EXPECT_EQ(paths, (std::vector<std::string>{"/i/1", "/i/2"}));
  EXPECT_EQ(items.ObjectPath(), "/s/1");
  EXPECT_TRUE(items.Ok() && items.AtEnd());
}

}  // namespace
}  // namespace dovrel::platform::secret
