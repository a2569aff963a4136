// The account card of /whoami and the usage card.
#include "repl/cards.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "api/time.hpp"
#include "repl/chat_fixture.hpp"
#include "ui/welcome.hpp"

namespace dovrel::repl::testing {
namespace {

/// A time zone for one test (POSIX TZ form), restored afterwards.
class ScopedZone {
 public:
  // env_ is set before the constructor body runs, so tzset reads the new TZ value.
  explicit ScopedZone(const char* tz) : env_("TZ", tz) { ::tzset(); }
  ~ScopedZone() { ::tzset(); }

 private:
  dovrel::testing::ScopedEnv env_;
};

class CardsTest : public ScreenTest {
 protected:
  /// The rows of the last printed card, borders and padding removed.
  std::vector<std::string> CardRows() const {
    // Collects the text between the side borders. A row with nothing in it is kept as an empty
    // string, so blank lines in the card count in the comparisons.
    std::vector<std::string> rows;
    const std::string& card = d_->Printed().back();
    size_t pos = 0;
    while (pos < card.size()) {
      // When no line break is left, find gives npos and min turns that into the end of the card,
      // so the last line is still read.
      const size_t end = std::min(card.find('\n', pos), card.size());
      std::string line = card.substr(pos, end - pos);
      pos = end + 1;
      // Top and bottom borders begin with other characters and are passed over.
      if (!line.starts_with("│")) continue;
      // The border character takes three bytes in UTF-8, so the prefix is five bytes long, not
      // three.
      line = line.substr(std::string("│  ").size());
      line = line.substr(0, line.rfind("│"));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      rows.push_back(line);
    }
    return rows;
  }
  static api::Time At(const char* text) { return api::ParseTime(text).value(); }
};

TEST_F(CardsTest, AccountCardWithEveryRow) {
  ScopedZone zone("UTC0");
  m_->opt.me.email = "ada@example.org";
  m_->opt.me.plan_expires_at = At("2027-03-09T10:00:00Z");
  Submit("/whoami");
  EXPECT_EQ(CardRows(),
            (std::vector<std::string>{"account", "", "operator  @ada", "email     ada@example.org", "plan      PRO",
                                      "credits   " + ui::CreditsBar(10, 100, 20, m_->display.s), "model     demo-chat",
                                      "renews    09.03.2027"}));
}

TEST_F(CardsTest, AccountCardLeavesOutMissingRowsAndFollowsTheUsage) {
  // An empty handle still leaves its row with a bare "@", whereas an unset email or renewal date
  // removes the row.
  m_->opt.me.handle.clear();
  // The start options say 10 credits used, so a bar at 55 shows that the card reads the account's
  // current usage.
  m_->account.usage.credits_used = 55;
  Submit("/whoami");
  EXPECT_EQ(CardRows(), (std::vector<std::string>{"account", "", "operator  @", "plan      PRO",
                                                  "credits   " + ui::CreditsBar(55, 100, 20, m_->display.s),
                                                  "model     demo-chat"}));
}

TEST_F(CardsTest, RenewalIsShownInLocalTime) {
  // Half an hour before midnight UTC is 00:30 on 1 January one hour further east, so the day,
  // month and year all differ between the two zones.
  m_->opt.me.plan_expires_at = At("2026-12-31T23:30:00Z");
  {
    ScopedZone zone("CET-1");  // one hour east of UTC
    Submit("/whoami");
    EXPECT_EQ(CardRows().back(), "renews    01.01.2027");
  }
  {
    ScopedZone zone("UTC0");
    Submit("/whoami");
    EXPECT_EQ(CardRows().back(), "renews    31.12.2026");
  }
}

TEST_F(CardsTest, UsageCardLinesAndTheRunningLowRule) {
  ScopedZone zone("UTC0");
  // The border lies at a fifth of the total and is exclusive: 19 of 100 is low, 20 of 100 is not.
  // A total of zero is not low, though nothing remains.
  struct {
    std::int64_t remaining, total;
    bool low;
  } cases[] = {{19, 100, true}, {20, 100, false}, {0, 0, false}, {0, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} of {}", c.remaining, c.total));
    m_->account.usage = {.plan = "pro",
                         .period = "2027-03",
                         .credits_used = c.total - c.remaining,
                         .credits_total = c.total,
                         .credits_remaining = c.remaining,
                         .resets_at = At("2027-03-05T08:00:00Z"),
                         .rpm = 60};
    // The message prints the card, and CardRows reads the last one printed, so each pass checks
    // its own case.
    d_->Send(UsageMsg{m_->account.usage.plan, m_->account.usage.period, m_->account.usage.credits_used,
                      m_->account.usage.credits_total, m_->account.usage.credits_remaining, m_->account.usage.resets_at,
                      m_->account.usage.rpm});
    std::vector<std::string> want{"usage  ·  2027-03", "",
                                  ui::CreditsBar(c.total - c.remaining, c.total, 30, m_->display.s),
                                  ui::Compact(c.remaining) + " remaining  ·  resets 5 Mar  ·  60 req/min"};
    // A low balance adds two rows, an empty one and the hint; otherwise the card must end after
    // the summary line.
    if (c.low) {
      want.push_back("");
      want.push_back("running low · /upgrade for more");
    }
    EXPECT_EQ(CardRows(), want);
  }
}

}  // namespace
}  // namespace dovrel::repl::testing
