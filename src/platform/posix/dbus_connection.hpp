// A connection to the D-Bus session bus over its unix socket: the address
// parsed, SASL EXTERNAL authentication as this process's user, Hello, then
// method calls that each wait for their reply at most a set time. Just what
// the credential store needs: no signals, no object of our own.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "platform/posix/dbus_wire.hpp"

namespace dovrel::platform::dbus {

/// One unix socket a bus listens on: a file, or a name in the abstract
/// namespace.
struct BusAddress {
  std::string path;
  bool abstract = false;

  bool operator==(const BusAddress&) const = default;
};

/// The unix-socket entries of a bus address such as
/// "unix:path=/run/user/1000/bus;unix:abstract=/tmp/dbus-x,guid=…", in the
/// order given (values percent-decoded). `runtime_dir` resolves
/// "unix:runtime=yes". Entries of other transports are passed over; an
/// address that does not parse, or names no socket, is an error.
Result<std::vector<BusAddress>> ParseBusAddress(std::string_view text, std::string_view runtime_dir);

/// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the socket
/// $XDG_RUNTIME_DIR/bus when it exists.
Result<std::string> SessionBusAddress();

/// A D-Bus error reply, kept as the payload of the error it becomes.
struct RemoteError {
  std::string name;
};

class Connection {
 public:
  /// Connects to the first entry of `address` that accepts, authenticates
  /// and says Hello, all within `timeout`.
  static Result<std::unique_ptr<Connection>> Open(std::string_view address, std::chrono::milliseconds timeout);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  /// Sends `call` (its serial is assigned here) and waits for its reply.
  /// An error reply becomes an error "NAME: message" carrying a `RemoteError`.
  Result<Message> Call(Message call);

 private:
  Connection(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_(timeout) {}
  using Deadline = std::chrono::steady_clock::time_point;

  Result<void> Authenticate(Deadline deadline);
  Result<void> Send(std::string_view bytes, Deadline deadline);
  /// Reads until the buffer holds at least `count` bytes.
  Result<void> Fill(std::size_t count, Deadline deadline);
  Result<std::string> ReadLine(Deadline deadline);
  Result<Message> ReadMessage(Deadline deadline);
  Result<void> Wait(short events, Deadline deadline);

  int fd_;
  std::chrono::milliseconds timeout_;
  std::uint32_t serial_ = 0;
  std::string buffer_;
};

}  // namespace dovrel::platform::dbus
