// The POSIX terminal on a pseudo-terminal. Each check runs in a child process
// (a death test) that makes the pty's slave side its controlling terminal and
// standard input/output, as a program started in a terminal has it.
#include "platform/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace dovrel::platform {
namespace {

using namespace std::chrono_literals;

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_style_ = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");  // the child must share this pty
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_name_ = ::ptsname(master_);
    SetSize(80, 24);
  }
  void TearDown() override {
    ::close(master_);
    GTEST_FLAG_SET(death_test_style, saved_style_);
  }

  void SetSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }

  // In the child: a new session with the pty as controlling terminal on 0 and 1.
  void BecomeTerminalProgram() {
    ::setsid();
    int slave = ::open(slave_name_.c_str(), O_RDWR);
    if (slave < 0) std::_Exit(90);
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
  }

  // What the program wrote, as far as it arrived within a short while.
  std::string Drain() {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) {
      char buf[256];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  std::string slave_name_;
  std::string saved_style_;
};

#define CHECK_OR_EXIT(cond, code) \
  if (!(cond)) std::_Exit(code)

TEST_F(PtyTest, RawModeReadWakeResizeAndRestore) {
  EXPECT_EXIT(
      {
        BecomeTerminalProgram();
        termios before{};
        ::tcgetattr(0, &before);
        auto term = OpenTerminal();
        CHECK_OR_EXIT(term.has_value(), 1);
        Terminal& t = **term;
        CHECK_OR_EXIT(t.EnterRaw("<restored>").has_value(), 2);
        termios raw{};
        ::tcgetattr(0, &raw);
        CHECK_OR_EXIT((raw.c_lflag & (ICANON | ECHO | ISIG)) == 0, 3);

        auto size = t.Size();
        CHECK_OR_EXIT(size && size->width == 80 && size->height == 24, 4);

        // Typed bytes (here: written to the master side) arrive unchanged;
        // ctrl+c is a byte, not a signal.
        ::write(master_, "a\x03\r", 3);
        auto in = t.Read(1s);
        CHECK_OR_EXIT(in && in->bytes == "a\x03\r", 5);

        // A time-out returns nothing; a wake-up returns early.
        auto start = std::chrono::steady_clock::now();
        in = t.Read(30ms);
        CHECK_OR_EXIT(in && in->bytes.empty() && !in->resized, 6);
        std::thread waker([&] {
          std::this_thread::sleep_for(20ms);
          t.Wake();
        });
        in = t.Read(10s);
        waker.join();
        CHECK_OR_EXIT(in && std::chrono::steady_clock::now() - start < 5s, 7);

        // A resize of the pty reaches us as SIGWINCH.
        SetSize(100, 30);
        in = t.Read(5s);
        CHECK_OR_EXIT(in && in->resized, 8);
        size = t.Size();
        CHECK_OR_EXIT(size && size->width == 100 && size->height == 30, 9);

        t.Restore();
        termios after{};
        ::tcgetattr(0, &after);
        CHECK_OR_EXIT(
            after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag, 10);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(Drain().find("<restored>"), std::string::npos);
}

TEST_F(PtyTest, TerminationSignalRestoresThenKills) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          BecomeTerminalProgram();
          auto term = OpenTerminal();
          CHECK_OR_EXIT(term && (*term)->EnterRaw("<restored>").has_value(), 1);
          ::raise(sig);
          std::_Exit(2);  // not reached: the signal kills after restoring
        },
        ::testing::KilledBySignal(sig), "");
    EXPECT_NE(Drain().find("<restored>"), std::string::npos);
  }
}

TEST(TerminalTest, EndOfInputIsAnError) {
  EXPECT_EXIT(
      {
        int fds[2];
        CHECK_OR_EXIT(::pipe(fds) == 0, 1);
        ::close(fds[1]);
        ::dup2(fds[0], 0);
        auto term = OpenTerminal();
        CHECK_OR_EXIT(term.has_value(), 2);
        auto in = (*term)->Read(1s);
        CHECK_OR_EXIT(!in && in.error().Message() == "read terminal: end of input", 3);
        CHECK_OR_EXIT(!(*term)->EnterRaw("").has_value(), 4);  // a pipe has no raw mode
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dovrel::platform
