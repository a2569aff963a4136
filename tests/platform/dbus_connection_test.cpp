// The session bus connection: addresses as the bus daemons write them, and
// the conversation with a stand-in bus on a private socket (authentication,
// Hello, replies among signals, error replies, silence and garbage).
#include "platform/posix/dbus_connection.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace dovrel::platform::dbus {
namespace {

using namespace std::chrono_literals;

// The result keeps the order of the semicolon-separated list and drops entries that name no Unix
// socket, such as tcp. The bool marks an abstract socket. Percent escapes are decoded, so
// /tmp/a%20b%2c gives "/tmp/a b,", and runtime=yes becomes "/bus" under the runtime folder passed
// as second argument. A trailing semicolon adds no entry.
TEST(BusAddress, UnixSocketsAreFoundInOrder) {
  struct Case {
    const char* text;
    std::vector<BusAddress> want;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}},
      {"unix:abstract=/tmp/dbus-Xy12,guid=0123abcd", {{"/tmp/dbus-Xy12", true}}},
      {"unix:guid=0123,path=/tmp/a%20b%2c", {{"/tmp/a b,", false}}},
      {"tcp:host=localhost,port=4;unix:path=/p", {{"/p", false}}},
      {"unix:path=/one;unix:abstract=two;", {{"/one", false}, {"two", true}}},
      {"unix:runtime=yes", {{"/run/user/5/bus", false}}},
  };
  for (const Case& c : cases) {
    auto got = ParseBusAddress(c.text, "/run/user/5");
    ASSERT_TRUE(got) << c.text << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(BusAddress, AddressesWithoutAUsableSocketAreClearErrors) {
  // Two kinds of failure share one message here: text that cannot be parsed, such as the cut-off
  // escape %2 or the non-hex %zz, and well-formed lists like tcp or tmpdir that leave no socket to
  // connect to.
  for (const char* text : {"", "garbage", "unix:path", "unix:=x", "unix:path=/x%2", "unix:path=/x%zz",
                           "tcp:host=localhost,port=4", "unix:tmpdir=/tmp", "unix:path="}) {
    auto got = ParseBusAddress(text, "/run/user/5");
    ASSERT_FALSE(got) << text;
    EXPECT_NE(got.error().Message().find("D-Bus session bus address"), std::string::npos) << text;
  }
  EXPECT_FALSE(ParseBusAddress("unix:runtime=yes", "")) << "runtime=yes without a runtime folder";
}

// ---- a stand-in bus

bool SendAll(int fd, std::string_view bytes) {
  // MSG_NOSIGNAL makes a write to a client that has left return an error; a SIGPIPE would end the
  // whole test program. A short send counts as failure too.
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Reads up to and including "\r\n"; empty when the client went away.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (!line.ends_with("\r\n") && ::recv(fd, &c, 1, 0) == 1) line.push_back(c);
  return line;
}

bool ReadExactly(int fd, std::string& out, std::size_t count) {
  out.resize(count);
  std::size_t got = 0;
  // A stream socket may hand over fewer bytes than asked for, so the loop continues from where the
  // last read stopped. Zero (closed) and -1 (error) both end it with false.
  while (got < count) {
    const ssize_t n = ::recv(fd, out.data() + got, count - got, 0);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<Message> ReadCall(int fd) {
  std::string head, rest;
  // The fixed header has to come first because only it tells how long the message is. The second
  // read then takes exactly the remainder and leaves a following message untouched.
  if (!ReadExactly(fd, head, kFixedHeaderSize)) return std::nullopt;
  auto length = MessageLength(head);
  if (!length || !ReadExactly(fd, rest, *length - kFixedHeaderSize)) return std::nullopt;
  auto message = DecodeMessage(head + rest);
  return message ? std::optional<Message>(*message) : std::nullopt;
}

Message ReplyTo(const Message& call, std::string_view text) {
  Message reply;
  reply.type = MessageType::MethodReturn;
  // The client pairs a reply with its call through reply_serial. The reply's own serial only has
  // to be non-zero, and the offset keeps it apart from the signal's serial 1: call 1 is answered
  // by message 1001.
  reply.serial = 1000 + call.serial;
  reply.reply_serial = call.serial;
  reply.signature = "s";
  Writer w;
  w.String(text);
  reply.body = w.Data();
  return reply;
}

// Accepts one client on a socket in a private folder and runs `script` on
// it. The wait for the client is bounded, so a failed test cannot hang.
class FakeBus {
 public:
  explicit FakeBus(std::function<void(int)> script) {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/dovrel-bus.XXXXXX";
    dir_ = ::mkdtemp(dir);
    path_ = dir_ + "/bus";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, path_.c_str(), sizeof(sa.sun_path) - 1);
    // Listening starts before the constructor returns, so a test may connect at once; the
    // connection waits in the backlog until the thread accepts it.
    bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(listener_, 1) == 0;
    // The thread reads listener_ through this, so the object must outlive it; the destructor's
    // join sees to that.
    thread_ = std::thread([this, script = std::move(script)] {
      pollfd p{listener_, POLLIN, 0};
      // Twenty seconds is longer than any client time-out in these tests. When it passes, the
      // script is skipped and the join in the destructor can return.
      if (::poll(&p, 1, 20000) != 1) return;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      script(client);
      ::close(client);
    });
  }
  ~FakeBus() {
    // The join comes first because the thread still uses the listener, and destroying a joinable
    // std::thread would end the program. The socket file must go before its folder, since rmdir
    // removes only empty folders.
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  bool Bound() const { return bound_; }
  std::string Address() const { return "unix:path=" + path_; }

 private:
  std::string dir_;
  std::string path_;
  int listener_ = -1;
  bool bound_ = false;
  std::thread thread_;
};

// Checks the client's opening and accepts it as this process's user.
bool AcceptAuth(int fd) {
  const std::string hello = ReadLine(fd);
  std::string uid_hex;
  // The user id travels as the hex form of its decimal digits. ASCII '0' to '9' are 0x30 to 0x39,
  // so a 3 before each digit is enough: 1000 becomes 31303030.
  for (const char c : std::to_string(::getuid())) uid_hex += "3" + std::string(1, c);
  // The handshake opens with a NUL byte, which is built as a string of length 1 because a literal
  // "\0" would convert to an empty string.
  if (hello != std::string(1, '\0') + "AUTH EXTERNAL " + uid_hex + "\r\n") return false;
  return SendAll(fd, "OK 0123456789abcdef0123456789abcdef\r\n") && ReadLine(fd) == "BEGIN\r\n";
}

TEST(BusConnection, CallsGetTheirRepliesPastSignalsAndErrorsCarryTheirName) {
  FakeBus bus([](int fd) {
    if (!AcceptAuth(fd)) return;
    auto hello = ReadCall(fd);
    if (!hello || hello->member != "Hello" || hello->destination != "org.freedesktop.DBus") return;
    Message signal;
    signal.type = MessageType::Signal;
    signal.serial = 1;
    signal.path = "/org/freedesktop/DBus";
    signal.interface = "org.freedesktop.DBus";
    signal.member = "NameAcquired";
    // The signal goes out ahead of the reply to Hello, so Open succeeds only if the client passes
    // over messages that do not answer its call.
    SendAll(fd, EncodeMessage(signal));
    SendAll(fd, EncodeMessage(ReplyTo(*hello, ":1.7")));

    auto ping = ReadCall(fd);
    if (!ping) return;
    SendAll(fd, EncodeMessage(ReplyTo(*ping, "pong:" + ping->member)));
    auto fail = ReadCall(fd);
    if (!fail) return;
    // Starting from a normal reply gives the error the right reply serial and a string body. The
    // client joins name and body into "org.example.Error.Nope: no such thing".
    Message error = ReplyTo(*fail, "no such thing");
    error.type = MessageType::Error;
    error.error_name = "org.example.Error.Nope";
    SendAll(fd, EncodeMessage(error));
  });
  ASSERT_TRUE(bus.Bound());
  auto connection = Connection::Open(bus.Address(), 10s);
  ASSERT_TRUE(connection) << connection.error().Message();

  Message ping;
  ping.path = "/x";
  ping.member = "Ping";
  auto reply = (*connection)->Call(ping);
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(reply->BodyReader().String(), "pong:Ping");

  auto failed = (*connection)->Call(ping);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "org.example.Error.Nope: no such thing");
  // Callers can tell remote errors apart by the name in RemoteError without parsing the message
  // text.
  const auto* remote = failed.error().As<RemoteError>();
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->name, "org.example.Error.Nope");
}

TEST(BusConnection, RefusalSilenceAndGarbageAreErrorsNotHangs) {
  // Only the silent bus waits out its time-out; the others answer at once,
  // so their generous time-out costs nothing.
  struct Case {
    const char* name;
    std::function<void(int)> script;
    const char* says;
    std::chrono::milliseconds timeout = 10s;
  };
  const Case cases[] = {
      {"authentication refused",
       [](int fd) {
         ReadLine(fd);
         SendAll(fd, "REJECTED EXTERNAL\r\n");
       },
       "refused authentication"},
      {"no answer to Hello",
       [](int fd) {
         if (AcceptAuth(fd)) ReadCall(fd);
         // This read keeps the connection open. If the script returned here, the thread would
         // close the socket and the client would report a closed connection, not a time-out.
         char c;
         (void)::recv(fd, &c, 1, 0);  // until the client gives up
       },
       "did not answer in time", 300ms},
      {"garbage for a reply",
       [](int fd) {
         // Sixteen bytes fill one fixed header, so the client has enough to judge, and 'x' is
         // neither of the byte order marks 'l' and 'B'.
         if (AcceptAuth(fd) && ReadCall(fd)) SendAll(fd, std::string(16, 'x'));
       },
       "unknown byte order"},
      {"connection closed mid-way",
       [](int fd) {
         if (AcceptAuth(fd)) ReadCall(fd);
       },
       "closed the connection"},
  };
  for (const Case& c : cases) {
    // Each case gets its own bus, and its destructor waits for the script to finish before the
    // next case starts.
    FakeBus bus(c.script);
    ASSERT_TRUE(bus.Bound()) << c.name;
    auto connection = Connection::Open(bus.Address(), c.timeout);
    ASSERT_FALSE(connection) << c.name;
    EXPECT_NE(connection.error().Message().find(c.says), std::string::npos)
        << c.name << ": " << connection.error().Message();
  }
}

TEST(BusConnection, MissingSocketIsAnErrorNamingIt) {
  auto connection = Connection::Open("unix:path=/nonexistent/dovrel-bus", 1s);
  ASSERT_FALSE(connection);
  EXPECT_NE(connection.error().Message().find("/nonexistent/dovrel-bus"), std::string::npos)
      << connection.error().Message();
}

TEST(BusConnection, SessionAddressComesFromTheEnvironment) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The text is copied because setenv and unsetenv may invalidate what getenv returned. Afterwards
  // the old pointer serves only to tell whether the variable was set.
  const std::string keep = saved != nullptr ? saved : "";
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep_runtime = saved_runtime != nullptr ? saved_runtime : "";

  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/x", 1);
  EXPECT_EQ(SessionBusAddress().value_or(""), "unix:path=/tmp/x");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  // With the variable unset and the runtime folder missing, there is no socket to fall back on,
  // and the error must name the variable to set.
  auto missing = SessionBusAddress();
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().Message().find("DBUS_SESSION_BUS_ADDRESS"), std::string::npos);

  // No else branch is needed: if the variable was unset at the start, the unsetenv above has
  // already left it so.
  if (saved != nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
  if (saved_runtime != nullptr) {
    ::setenv("XDG_RUNTIME_DIR", keep_runtime.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace dovrel::platform::dbus
