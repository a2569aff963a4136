// Checks the key decoder against the key definitions of the terminfo
// database (Debian's ncurses-base and ncurses-term), read with infocmp.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

#include "runtime/key_decoder.hpp"

namespace dovrel::runtime {
namespace {

// Unescapes a terminfo string value: \E, ^X, \r, \n, \t, \s, \\, \^, \, and octal.
std::string Unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '^' && i + 1 < v.size()) {
      char n = v[++i];
      // Masking to five bits gives the control character: ^[ is 0x5b & 0x1f = 0x1b, the escape
      // byte. ^? has to be special-cased, as the mask would turn it into 0x1f instead of DEL.
      out += n == '?' ? '\x7f' : static_cast<char>(n & 0x1f);
    } else if (c == '\\' && i + 1 < v.size()) {
      char n = v[++i];
      switch (n) {
        case 'E':
        case 'e':
          out += '\x1b';
          break;
        case 'r':
          out += '\r';
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 's':
          out += ' ';
          break;
        case '0':
        case '1':
        case '2':
        case '3': {
          int value = 0;
          size_t k = 0;
          while (k < 3 && i < v.size() && v[i] >= '0' && v[i] <= '7') value = value * 8 + (v[i++] - '0'), ++k;
          // The digit loop stops one past the last digit, so this steps back before the outer ++i.
          // For \033 it reads 0, 3, 3 and yields 3 * 8 + 3 = 27, and the next character is not
          // skipped.
          --i;
          out += static_cast<char>(value == 0 ? 0x80 : value);  // \0 means NUL, stored as \200
          break;
        }
        default:
          out += n;  // \\ \^ \, \:
      }
    } else {
      out += c;
    }
  }
  return out;
}

// "cap" -> raw value, from `infocmp -1 -x <term>`.
std::map<std::string, std::string> ReadTerminfo(const std::string& term) {
  std::map<std::string, std::string> caps;
  std::string cmd = "infocmp -1 -x " + term + " 2>/dev/null";
  // The shell starts even when infocmp is absent, so a missing tool or unknown terminal shows up
  // as an empty map rather than a null pipe.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  if (!pipe) return caps;
  char buf[4096];
  while (fgets(buf, sizeof buf, pipe.get()) != nullptr) {
    std::string_view line(buf);
    // Capabilities are indented; the comment and the line of terminal names start in column 0 and
    // are dropped here.
    if (line.empty() || (line[0] != '\t' && line[0] != ' ')) continue;
    while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\n' || line.back() == ',')) line.remove_suffix(1);
    size_t eq = line.find('=');
    // Boolean and numeric capabilities, such as am or cols#80, have no '=' and are of no use for
    // keys.
    if (eq == std::string_view::npos) continue;
    caps.emplace(line.substr(0, eq), Unescape(line.substr(eq + 1)));
  }
  return caps;
}

// Capability name -> the key name the decoder must give.
std::map<std::string, std::string> ExpectedKeys() {
  std::map<std::string, std::string> want = {
      {"kcuu1", "up"},       {"kcud1", "down"},   {"kcub1", "left"},      {"kcuf1", "right"},  {"khome", "home"},
      {"kend", "end"},       {"kpp", "pgup"},     {"knp", "pgdown"},      {"kdch1", "delete"}, {"kich1", "insert"},
      {"kcbt", "shift+tab"}, {"kri", "shift+up"}, {"kind", "shift+down"},
  };
  for (int i = 1; i <= 12; ++i) want["kf" + std::to_string(i)] = "f" + std::to_string(i);
  // Extended capabilities: kUP is shift+up; kUP3..kUP7 carry xterm's modifier code.
  const std::pair<const char*, const char*> bases[] = {
      {"kUP", "up"},   {"kDN", "down"},  {"kLFT", "left"},   {"kRIT", "right"}, {"kHOM", "home"},
      {"kEND", "end"}, {"kPRV", "pgup"}, {"kNXT", "pgdown"}, {"kDC", "delete"}, {"kIC", "insert"},
  };
  const std::pair<const char*, const char*> mods[] = {
      {"", "shift+"}, {"3", "alt+"}, {"4", "alt+shift+"}, {"5", "ctrl+"}, {"6", "ctrl+shift+"}, {"7", "ctrl+alt+"},
  };
  for (auto [cap, key] : bases) {
    // Each base is joined with each suffix, so kUP gives "shift+up" and kUP5 gives "ctrl+up".
    for (auto [suffix, prefix] : mods) want[std::string(cap) + suffix] = std::string(prefix) + key;
  }
  return want;
}

class TerminfoTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminfoTest, DecoderKnowsEveryKeyOfTheTerminal) {
  const std::string term = GetParam();
  auto caps = ReadTerminfo(term);
  // Stops here, because with no capabilities the loop below would skip every key.
  ASSERT_FALSE(caps.empty()) << "infocmp found no entry for " << term
                             << " (install ncurses-bin, ncurses-base and ncurses-term)";
  int checked = 0;
  for (const auto& [cap, key] : ExpectedKeys()) {
    auto it = caps.find(cap);
    // Terminals define different subsets of the keys, so an absent one is no failure; the minimum
    // count at the end keeps the test from passing with hardly anything checked.
    if (it == caps.end()) continue;
    SCOPED_TRACE(term + " " + cap);
    KeyDecoder d;
    KeyDecoder::Clock::time_point t0{};
    auto events = d.Feed(it->second, t0);
    // Moves the clock on by the escape timeout to collect whatever the decoder still holds back.
    // Counting both results together catches a sequence that is split into several events as well
    // as one that gives none.
    auto rest = d.Timeout(t0 + KeyDecoder::kEscTimeout);
    events.insert(events.end(), rest.begin(), rest.end());
    ASSERT_EQ(events.size(), 1u);
    const auto* k = std::get_if<KeyMsg>(&events[0]);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->key, key);
    EXPECT_TRUE(k->text.empty());
    ++checked;
  }
  EXPECT_GE(checked, 20) << "too few key capabilities found for " << term;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoTest,
                         ::testing::Values("xterm", "xterm-256color", "tmux", "screen", "rxvt-unicode", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "xterm-256color" becomes "xterm256color".
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

}  // namespace
}  // namespace dovrel::runtime
