// The D-Bus wire format against hand-checked bytes: values with their
// alignment, whole messages, and damaged input that must give an error.
#include "platform/posix/dbus_wire.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/unhex.hpp"

namespace dovrel::platform::dbus {
namespace {

using dovrel::testing::Unhex;

// One row of the writer's table: the calls to make on a fresh Writer and the bytes they must
// leave.
struct WriteCase {
  const char* name;
  std::function<void(Writer&)> write;
  const char* bytes;  // hex, spaces between values
};

TEST(DbusWriter, ValuesAreAlignedAndEncodedLittleEndian) {
  // Alignment counts from the start of the buffer. In the first row the byte 1 sits at offset 0,
  // three zero bytes follow, and 42 (0x2a) starts at offset 4, lowest byte first.
  const WriteCase cases[] = {
      {"uint32 after a byte pads to 4", [](Writer& w) { w.Byte(1), w.Uint32(42); }, "01000000 2a000000"},
      {"string has length and NUL", [](Writer& w) { w.String("ab"); }, "02000000 616200"},
      {"empty string", [](Writer& w) { w.String(""); }, "00000000 00"},
      {"object path after a byte", [](Writer& w) { w.Byte(7), w.ObjectPath("/a"); }, "07000000 02000000 2f6100"},
      {"signature has a one-byte length", [](Writer& w) { w.Signature("a{sv}"); }, "05 617b73767d 00"},
      {"boolean is four bytes", [](Writer& w) { w.Bool(true), w.Bool(false); }, "01000000 00000000"},
      {"byte array", [](Writer& w) { w.Byte(9), w.Bytes("\x01\x02"); }, "09000000 02000000 0102"},
      {"struct starts 8-aligned", [](Writer& w) { w.Byte(7), w.BeginStruct(), w.Uint32(1); },
       "07000000 00000000 01000000"},
      {"variant: signature then value", [](Writer& w) { w.Variant("s"), w.String("hi"); }, "017300 00 02000000 686900"},
      {"array padding before the first element is not counted",
       [](Writer& w) {
         // BeginArray takes the alignment of the elements, and its result must go to EndArray,
         // which settles the length. Here "a" takes 6 bytes, 2 bytes of padding follow and "b"
         // takes 6, which makes 14 or 0x0e. The four zero bytes between the length and the first
         // struct are left out of the count.
         const auto a = w.BeginArray(8);
         w.BeginStruct(), w.String("a"), w.String("b");
         w.EndArray(a);
       },
       "0e000000 00000000 01000000 6100 0000 01000000 6200"},
      {"empty array of dict entries still pads", [](Writer& w) { w.EndArray(w.BeginArray(8)); }, "00000000 00000000"},
      {"array of object paths",
       [](Writer& w) {
         // "/x" takes 4 + 2 + 1 = 7 bytes, one byte pads to the next length, and "/yz" takes 8.
         // Padding between elements does count, so the length is 16 or 0x10.
         const auto a = w.BeginArray(4);
         w.ObjectPath("/x"), w.ObjectPath("/yz");
         w.EndArray(a);
       },
       "10000000 02000000 2f7800 00 03000000 2f797a00"},
  };
  for (const WriteCase& c : cases) {
    Writer w;
    c.write(w);
    // Comparing hex text gives a readable message on failure, and passing the expected bytes
    // through Unhex and HexOf removes their spaces.
    EXPECT_EQ(HexOf(w.Data()), HexOf(Unhex(c.bytes))) << c.name;
  }
}

TEST(DbusReader, ReadsWhatTheWriterWroteInEitherByteOrder) {
  Writer w;
  w.Byte(7);
  w.String("héllo");
  w.ObjectPath("/org/x");
  w.Variant("ay");
  // The explicit length 2 is needed because the data starts with a NUL, where a plain literal
  // would end.
  w.Bytes(std::string("\0\xff", 2));
  const auto dict = w.BeginArray(8);
  for (const char* key : {"k1", "k2"}) {
    // Dict entries are aligned to 8 like structs, so BeginStruct serves for both.
    w.BeginStruct();
    w.String(key);
    w.Variant("u");
    w.Uint32(0xdeadbeef);
  }
  w.EndArray(dict);
  w.Bool(true);

  Reader r(w.Data(), false);
  EXPECT_EQ(r.Byte(), 7);
  EXPECT_EQ(r.String(), "héllo");
  EXPECT_EQ(r.ObjectPath(), "/org/x");
  r.Variant("ay");
  EXPECT_EQ(r.Bytes(), std::string("\0\xff", 2));
  // BeginArray returns the position where the array ends, and More compares against it; the
  // element count is not stored in the format.
  const std::size_t end = r.BeginArray(8);
  std::vector<std::string> keys;
  while (r.More(end)) {
    r.BeginStruct();
    keys.push_back(r.String());
    r.Variant("u");
    EXPECT_EQ(r.Uint32(), 0xdeadbeefu);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"k1", "k2"}));
  EXPECT_TRUE(r.Bool());
  EXPECT_TRUE(r.Ok());
  // Reaching the end exactly shows that reader and writer agree on all padding, since a difference
  // would leave bytes over.
  EXPECT_TRUE(r.AtEnd());

  // The same kinds of value with the high byte first: 00000004 is 4 here, while a little-endian
  // reader would see 0x04000000.
  const std::string big_endian = Unhex("00000004 00000003 61626300");
  Reader big(big_endian, true);
  EXPECT_EQ(big.Uint32(), 4u);
  EXPECT_EQ(big.String(), "abc");
  EXPECT_TRUE(big.Ok());
}

// One row of damaged input: the bytes and the reads that must run into the damage.
struct BadCase {
  const char* name;
  const char* bytes;  // hex, spaces between values
  std::function<void(Reader&)> read;
};

TEST(DbusReader, DamagedValuesFailWithoutReadingPastTheEnd) {
  // Some rows lie about a length: 10000000 claims 16 bytes where 2 follow, and 00000008 is
  // 0x08000000 or 128 MiB, above the protocol's 64 MiB for an array. Others have enough data but
  // break a rule, such as a boolean of 2 or padding that is not zero.
  const BadCase cases[] = {
      {"string longer than the data", "10000000 6162", [](Reader& r) { r.String(); }},
      {"string without its NUL", "02000000 616263", [](Reader& r) { r.String(); }},
      {"string with a NUL inside", "03000000 61006200", [](Reader& r) { r.String(); }},
      {"object path without a slash", "01000000 6100", [](Reader& r) { r.ObjectPath(); }},
      {"boolean of 2", "02000000", [](Reader& r) { r.Bool(); }},
      {"padding that is not zero", "01ff0000 01000000", [](Reader& r) { r.Byte(), r.Uint32(); }},
      {"truncated uint32", "0100", [](Reader& r) { r.Uint32(); }},
      {"array longer than the data", "ff000000 00", [](Reader& r) { r.BeginArray(4); }},
      {"array length past the protocol's limit", "00000008", [](Reader& r) { r.Bytes(); }},
      {"element running past its array", "04000000 02000000 2f6100",
       [](Reader& r) {
         // The array claims 4 bytes while its one path needs 4 + 2 + 1 = 7. The data itself is
         // long enough, so only a check against the array's own end can catch this.
         const std::size_t end = r.BeginArray(4);
         while (r.More(end)) r.ObjectPath();
       }},
      {"variant of an unexpected type", "017300", [](Reader& r) { r.Variant("u"); }},
      {"variant holding a bad signature", "01280000", [](Reader& r) { r.SkipVariant(); }},
      {"skip of an unknown type code", "017a00", [](Reader& r) { r.SkipVariant(); }},
  };
  for (const BadCase& c : cases) {
    const std::string bytes = Unhex(c.bytes);
    Reader r(bytes, false);
    c.read(r);
    EXPECT_FALSE(r.Ok()) << c.name;
    // A message of just "x: " would mean that the reader failed without recording a reason.
    EXPECT_NE(r.Failure("x").Message(), "x: ") << c.name;
  }
}

TEST(DbusReader, SkipPassesOverNestedValuesAndStopsAtHostileNesting) {
  Writer w;
  // Variant writes only the signature. The caller must then write a value of exactly that type, as
  // the following lines do for a dict whose one entry holds a struct.
  w.Variant("a{sv}");
  const auto dict = w.BeginArray(8);
  w.BeginStruct();
  w.String("inner");
  w.Variant("(ayo)");
  w.BeginStruct();
  w.Bytes("xyz");
  w.ObjectPath("/p");
  w.EndArray(dict);
  // A number after the variant shows that the skip stopped at the right place: one byte too few or
  // too many and 99 would not come back.
  w.Uint32(99);
  Reader r(w.Data(), false);
  r.SkipVariant();
  EXPECT_EQ(r.Uint32(), 99u);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());

  // Variants inside variants, deeper than the protocol allows.
  std::string nested;
  // Each 017600 is the signature "v", a variant whose value is another variant. The 200 levels
  // exceed the protocol's limit of 64, and without a limit a recursive skip could exhaust the
  // stack.
  for (int i = 0; i < 200; ++i) nested += Unhex("017600");
  // The innermost variant holds the byte 5, so the data is complete and the failure can only come
  // from the depth.
  nested += Unhex(
      "0179"
      "00"
      "05");
  Reader deep(nested, false);
  deep.SkipVariant();
  EXPECT_FALSE(deep.Ok());
}

TEST(DbusSignature, SingleCompleteTypes) {
  // The number is the length of the first complete type, and 0 means there is none. "aoao" gives 2
  // because "ao" is complete and the rest is not looked at. A dict entry is valid only inside an
  // array and needs both key and value, so "{vs}" and "a{s}" give 0.
  const std::pair<const char*, std::size_t> cases[] = {
      {"s", 1},  {"a{sv}", 5}, {"(oayays)", 8}, {"a{o(oayays)}", 12}, {"aoao", 2}, {"v", 1},   {"(", 0},
      {"()", 0}, {"a", 0},     {"{vs}", 0},     {"a{s}", 0},          {"z", 0},    {"(ss", 0}, {"", 0},
  };
  for (const auto& [signature, length] : cases) {
    EXPECT_EQ(SingleTypeLength(signature), length) << signature;
  }
  EXPECT_EQ(SingleTypeLength(std::string(100, 'a') + "y"), 0u) << "nesting past the limit";
}

// The Hello every client sends first, byte for byte as the bus expects it.
constexpr const char* kHello =
    "6c01000100000000010000006d00000001016f00150000002f6f72672f667265"
    "656465736b746f702f4442757300000002017300140000006f72672e66726565"
    "6465736b746f702e4442757300000000030173000500000048656c6c6f000000"
    "06017300140000006f72672e667265656465736b746f702e4442757300000000";

TEST(DbusMessage, HelloIsEncodedByteForByte) {
  Message hello;
  hello.serial = 1;
  hello.destination = "org.freedesktop.DBus";
  hello.path = "/org/freedesktop/DBus";
  hello.interface = "org.freedesktop.DBus";
  hello.member = "Hello";
  const std::string bytes = EncodeMessage(hello);
  EXPECT_EQ(HexOf(bytes), kHello);
  // The header is padded to 8 bytes even when no body follows. Here 16 fixed bytes and 0x6d = 109
  // bytes of fields make 125, padded to 128.
  EXPECT_EQ(bytes.size() % 8, 0u);
  auto length = MessageLength(bytes);
  ASSERT_TRUE(length);
  EXPECT_EQ(*length, bytes.size());
}

// A small valid reply that the tests below encode and then damage. Its signature must describe the
// body, and a reply needs a non-zero reply serial.
Message SampleReply() {
  Message m;
  m.type = MessageType::MethodReturn;
  m.serial = 7;
  m.reply_serial = 3;
  m.destination = ":1.42";
  m.sender = "org.freedesktop.DBus";
  m.signature = "s";
  Writer body;
  body.String(":1.42");
  m.body = body.Data();
  return m;
}

TEST(DbusMessage, DecodeReadsBackEveryHeaderField) {
  const Message sent = SampleReply();
  auto got = DecodeMessage(EncodeMessage(sent));
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(got->type, MessageType::MethodReturn);
  EXPECT_EQ(got->serial, 7u);
  EXPECT_EQ(got->reply_serial, 3u);
  EXPECT_EQ(got->destination, ":1.42");
  EXPECT_EQ(got->sender, "org.freedesktop.DBus");
  EXPECT_EQ(got->signature, "s");
  EXPECT_EQ(got->BodyReader().String(), ":1.42");
}

TEST(DbusMessage, BigEndianMessagesAndUnknownFieldsAreRead) {
  // An error reply in big-endian order, with a header field code 42 that
  // this reader does not know and must pass over.
  const std::string bytes = Unhex(
      "42030001 00000008 00000005 0000002f"  // fixed header
      "04017300 00000003 782e5900 00000000"  // ERROR_NAME "x.Y"
      "05017500 00000009"                    // REPLY_SERIAL 9
      "2a017300 00000001 7a000000 00000000"  // field 42, "z"
      "08016700 01730000"                    // SIGNATURE "s"
      "00000003 6f6f7000");                  // body "oop"
  auto got = DecodeMessage(bytes);
  ASSERT_TRUE(got) << got.error().Message();
  // The byte order is kept with the message because the body is decoded later: BodyReader must use
  // it to read the length 00000003 as 3.
  EXPECT_TRUE(got->big_endian);
  EXPECT_EQ(got->type, MessageType::Error);
  EXPECT_EQ(got->error_name, "x.Y");
  EXPECT_EQ(got->reply_serial, 9u);
  EXPECT_EQ(got->BodyReader().String(), "oop");
}

TEST(DbusMessage, DamagedMessagesAreErrors) {
  const std::string good = EncodeMessage(SampleReply());
  // The undamaged message must decode, or the failures below would prove nothing.
  ASSERT_TRUE(DecodeMessage(good));
  const std::pair<const char*, std::function<std::string(std::string)>> cases[] = {
      {"unknown byte order",
       [](std::string b) {
         b[0] = 'x';
         return b;
       }},
      {"protocol version 2",
       [](std::string b) {
         b[3] = 2;
         return b;
       }},
      {"serial zero",
       [](std::string b) {
         // The serial 7 is stored lowest byte first at offset 8, so clearing this one byte makes
         // the whole number zero.
         b[8] = 0;
         return b;
       }},
      {"body longer than sent",
       [](std::string b) {
         b[4] = 9;
         return b;
       }},
      {"header fields longer than sent",
       [](std::string b) {
         // Adding 8 keeps the padding as it was, so the message now claims to be 8 bytes longer
         // than the data.
         b[12] = static_cast<char>(b[12] + 8);
         return b;
       }},
      {"reply without a reply serial",
       [](std::string) {
         // This case changes the Message and encodes it again, because taking a field out of the
         // bytes would also mean correcting lengths and padding.
         Message m = SampleReply();
         m.reply_serial = 0;
         return EncodeMessage(m);
       }},
      {"body without a signature",
       [](std::string) {
         Message m = SampleReply();
         m.signature.clear();
         return EncodeMessage(m);
       }},
      {"reply serial sent as a string",
       [](std::string b) {
         // The pattern is field code 5 (reply serial), signature length 1, 'u' and NUL. The length
         // 4 is given because the last byte is NUL. Changing the type letter leaves a well-known
         // field with a type it must not have.
         const std::size_t at = b.find(std::string("\x05\x01\x75\x00", 4));
         b[at + 2] = 's';
         return b;
       }},
  };
  for (const auto& [name, damage] : cases) {
    auto got = DecodeMessage(damage(good));
    EXPECT_FALSE(got) << name;
  }
  // Each shorter prefix is tried, from the empty string up to one byte less than the whole, so a
  // cut inside the header, the padding or the body must give an error.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(DecodeMessage(good.substr(0, cut))) << "cut at " << cut;
  }
}

TEST(DbusMessage, LengthComesFromTheFixedHeaderAndIsBounded) {
  const std::string good = EncodeMessage(SampleReply());
  auto length = MessageLength(good.substr(0, kFixedHeaderSize));
  ASSERT_TRUE(length);
  EXPECT_EQ(*length, good.size());
  // One byte short of the fixed header, the length of the header fields is incomplete and no total
  // can be worked out.
  EXPECT_FALSE(MessageLength(good.substr(0, kFixedHeaderSize - 1)));
  std::string huge = good.substr(0, kFixedHeaderSize);
  // Byte 7 is the highest byte of the little-endian body length, so the length is at least
  // 0x7f000000. That is far above the protocol's 128 MiB for a message and must be refused before
  // a caller allocates that much.
  huge[7] = 0x7f;  // body of about 2 GiB
  EXPECT_FALSE(MessageLength(huge));
}

}  // namespace
}  // namespace dovrel::platform::dbus
