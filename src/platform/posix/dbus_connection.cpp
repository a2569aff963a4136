/*
 * Finds a unix socket for the D-Bus session bus, logs in over it and runs method calls one at a
 * time. ParseBusAddress turns an address into candidate sockets; Open tries them in order and
 * takes the first that connects through Authenticate and a Hello call before handing it out. The
 * socket is non-blocking, so Send and Fill turn to Wait, which holds them to a deadline. Received
 * bytes not yet consumed stay in buffer_, from the login lines through to the binary messages.
 * Calls share that buffer and the serial counter without a lock, so a connection serves one caller
 * at a time.
 */
#include "platform/posix/dbus_connection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/hex.hpp"
#include "platform/posix/sys_error.hpp"

namespace dovrel::platform::dbus {

namespace {

using Clock = std::chrono::steady_clock;

// The pieces are views into `text`, which must outlive them. Empty pieces are kept: "a;;b" gives
// "a", "" and "b", and an empty text gives one empty piece, so ParseBusAddress skips them itself.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

Result<std::string> PercentDecode(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out.push_back(value[i]);
      continue;
    }
    // Both digits must lie inside the value. In "%4" the second digit would be at index 2, which
    // equals the size, so it is refused; "%41" passes and becomes 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= value.size()) return Fail("bad %-escape");
    const int high = HexDigitValue(value[i + 1]);
    const int low = HexDigitValue(value[i + 2]);
    if (high < 0 || low < 0) return Fail("bad %-escape");
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

Error AddressError(std::string_view text, std::string_view why) {
  return Error("the D-Bus session bus address \"" + std::string(text) + "\" " + std::string(why));
}

// The error a reply of type Error stands for; its first string, when it
// has one, is the service's explanation.
Error ErrorOfReply(const Message& reply) {
  std::string text = reply.error_name;
  if (reply.signature.starts_with('s')) {
    Reader r = reply.BodyReader();
    const std::string detail = r.String();
    // A body that does not decode adds nothing, and the error name alone remains as the message.
    if (r.Ok() && !detail.empty()) text += ": " + detail;
  }
  // The name also travels as the payload, so a caller can tell errors apart without taking the
  // text to pieces.
  return Error::WithPayload(std::move(text), RemoteError{reply.error_name});
}

Result<int> ConnectUnix(const BusAddress& address) {
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  // An abstract name is the path after a leading NUL byte.
  const std::size_t offset = address.abstract ? 1 : 0;
  if (address.path.empty() || address.path.size() + offset >= sizeof(sa.sun_path)) {
    return Fail("D-Bus socket path is too long: " + address.path);
  }
  std::memcpy(sa.sun_path + offset, address.path.data(), address.path.size());
  // The length tells the kernel where the name ends. A file path counts its closing NUL, but in an
  // abstract name each byte is significant and an extra NUL would name another socket. With
  // sun_path at offset 2, "/run/user/1000/bus" gives 2 + 0 + 18 + 1 = 21, and the abstract name
  // "/tmp/x" gives 2 + 1 + 6 + 0 = 9.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + address.path.size() +
                                             (address.abstract ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(posix::SysError("socket", "", errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), length) != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return Fail(posix::SysError("connect to the D-Bus session bus at", address.path, err));
  }
  // Switched only after connect, which therefore finishes or fails in one call instead of
  // returning EINPROGRESS. From here on send and recv report EAGAIN rather than block, which is
  // what lets Wait enforce the deadline.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    const int err = errno;
    ::close(fd);
    return Fail(posix::SysError("fcntl", "", err));
  }
  return fd;
}

}  // namespace

Result<std::vector<BusAddress>> ParseBusAddress(std::string_view text, std::string_view runtime_dir) {
  std::vector<BusAddress> found;
  for (const std::string_view entry : SplitOn(text, ';')) {
    if (entry.empty()) continue;
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return Fail(AddressError(text, "has an entry without a transport"));
    const std::string_view transport = entry.substr(0, colon);
    BusAddress address;
    bool usable = false;
    // Keys are checked whatever the transport, so a malformed entry of another transport still
    // fails the whole address. When an entry has several usable keys, the last one wins.
    for (const std::string_view pair : SplitOn(entry.substr(colon + 1), ',')) {
      if (pair.empty()) continue;
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos || equals == 0) {
        return Fail(AddressError(text, "has a key without a value"));
      }
      auto value = PercentDecode(pair.substr(equals + 1));
      if (!value) return Fail(AddressError(text, "has a bad %-escape"));
      const std::string_view key = pair.substr(0, equals);
      if (key == "path" || key == "abstract") {
        address = {*value, key == "abstract"};
        usable = !value->empty();
      } else if (key == "runtime" && *value == "yes" && !runtime_dir.empty()) {
        address = {std::string(runtime_dir) + "/bus", false};
        usable = true;
      }
    }
    // For "unix:path=/tmp/a%20b;tcp:host=x" this keeps the file "/tmp/a b" and drops the second
    // entry, which parsed but has no unix socket.
    if (transport == "unix" && usable) found.push_back(std::move(address));
  }
  if (found.empty()) return Fail(AddressError(text, "names no unix socket"));
  return found;
}

Result<std::string> SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
    return std::string(address);
  }
  // Where systemd's user bus listens when the variable is not exported.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st{};
    // Checking for a socket here gives the plain "no session bus" error below when none is there,
    // instead of a failed connect later.
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
  }
  return Fail("no D-Bus session bus: DBUS_SESSION_BUS_ADDRESS is not set");
}

Result<std::unique_ptr<Connection>> Connection::Open(std::string_view address, std::chrono::milliseconds timeout) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  auto entries = ParseBusAddress(address, runtime != nullptr ? runtime : "");
  if (!entries) return std::unexpected(entries.error());
  Error last("no D-Bus session bus");
  for (const BusAddress& entry : *entries) {
    auto fd = ConnectUnix(entry);
    if (!fd) {
      // Only a failed connect moves on to the next entry; once a socket has accepted, a failed
      // login or Hello ends Open.
      last = fd.error();
      continue;
    }
    // The object owns the descriptor from here, so the early returns below close it through the
    // destructor.
    std::unique_ptr<Connection> connection(new Connection(*fd, timeout));
    const Deadline deadline = Clock::now() + timeout;
    if (auto auth = connection->Authenticate(deadline); !auth) return std::unexpected(auth.error());
    Message hello;
    hello.destination = "org.freedesktop.DBus";
    hello.path = "/org/freedesktop/DBus";
    hello.interface = "org.freedesktop.DBus";
    hello.member = "Hello";
    // The bus expects Hello before any other call on a new connection.
    if (auto reply = connection->Call(std::move(hello)); !reply) return std::unexpected(reply.error());
    return connection;
  }
  return Fail(last);
}

Connection::~Connection() { ::close(fd_); }

Result<void> Connection::Authenticate(Deadline deadline) {
  // A NUL byte opens the conversation; EXTERNAL proves who we are through
  // the socket's peer credentials, named here as the uid in hex-coded digits.
  const std::string uid = std::to_string(::getuid());
  // The NUL is built separately because a literal starting with it would convert to an empty
  // string. For uid 1000 the argument is "31303030", one pair of hex digits for each decimal
  // digit.
  const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + HexOf(uid) + "\r\n";
  if (auto sent = Send(hello, deadline); !sent) return sent;
  auto line = ReadLine(deadline);
  if (!line) return std::unexpected(line.error());
  if (!line->starts_with("OK ")) {
    return Fail("the D-Bus session bus refused authentication: " + line->substr(0, 80));
  }
  // No answer follows BEGIN: the stream carries binary messages from the next byte on.
  return Send("BEGIN\r\n", deadline);
}

Result<void> Connection::Wait(short events, Deadline deadline) {
  for (;;) {
    // Recomputed on each pass, so a poll cut short by a signal waits only for what is left. Less
    // than a full millisecond rounds to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Fail("the D-Bus session bus did not answer in time");
    pollfd p{fd_, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // Also reached on a hang-up or socket error; the caller's next send or recv then reports which
    // it was.
    if (ready > 0) return {};
    if (ready < 0 && errno != EINTR) return Fail(posix::SysError("poll", "", errno));
  }
}

Result<void> Connection::Send(std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would by default
    // end the process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno == EAGAIN || errno == EINTR) {
      if (auto ready = Wait(POLLOUT, deadline); !ready) return ready;
    } else {
      return Fail(posix::SysError("write to the D-Bus session bus", "", errno));
    }
  }
  return {};
}

Result<void> Connection::Fill(std::size_t count, Deadline deadline) {
  char chunk[4096];
  while (buffer_.size() < count) {
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n > 0) {
      // One recv may bring more than `count` bytes. The surplus stays in buffer_ for the next line
      // or message, so the buffer must not be cleared between reads.
      buffer_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return Fail("the D-Bus session bus closed the connection");
    } else if (errno == EAGAIN || errno == EINTR) {
      if (auto ready = Wait(POLLIN, deadline); !ready) return ready;
    } else {
      return Fail(posix::SysError("read from the D-Bus session bus", "", errno));
    }
  }
  return {};
}

Result<std::string> Connection::ReadLine(Deadline deadline) {
  constexpr std::size_t kMaxLine = 1024;
  for (;;) {
    if (const std::size_t end = buffer_.find("\r\n"); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      return line;
    }
    if (buffer_.size() > kMaxLine) return Fail("the D-Bus session bus sent an overlong line");
    // Asking for one byte more than is held forces at least one new read, since Fill returns at
    // once when the buffer is already long enough.
    if (auto more = Fill(buffer_.size() + 1, deadline); !more) return std::unexpected(more.error());
  }
}

Result<Message> Connection::ReadMessage(Deadline deadline) {
  if (auto head = Fill(kFixedHeaderSize, deadline); !head) return std::unexpected(head.error());
  auto length = MessageLength(std::string_view(buffer_).substr(0, kFixedHeaderSize));
  if (!length) return std::unexpected(length.error());
  if (auto whole = Fill(*length, deadline); !whole) return std::unexpected(whole.error());
  auto message = DecodeMessage(std::string_view(buffer_).substr(0, *length));
  // Removed even when decoding failed, so that the next read starts at a message boundary. The
  // decoded message holds its own copy of the body and does not point into the buffer.
  buffer_.erase(0, *length);
  return message;
}

Result<Message> Connection::Call(Message call) {
  call.type = MessageType::MethodCall;
  // Incremented before use, so the first serial is 1; zero is not a valid serial in D-Bus.
  call.serial = ++serial_;
  // One deadline covers the send and all reads, so a stream of unrelated messages cannot prolong
  // the wait.
  const Deadline deadline = Clock::now() + timeout_;
  if (auto sent = Send(EncodeMessage(call), deadline); !sent) return std::unexpected(sent.error());
  for (;;) {
    auto reply = ReadMessage(deadline);
    // A reply to an earlier call that timed out carries an older serial and is dropped by the
    // check below.
    if (!reply) return reply;
    // Signals (NameAcquired after Hello) and replies to nothing of ours pass by.
    if (reply->reply_serial != call.serial) continue;
    if (reply->type == MessageType::Error) return Fail(ErrorOfReply(*reply));
    if (reply->type == MessageType::MethodReturn) return reply;
  }
}

}  // namespace dovrel::platform::dbus
