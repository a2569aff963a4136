/*
 * Takes a conversation back to an earlier request in steps that hand state on: Picker lists the
 * requests and marks how the conversation stood, Choose checks that mark, fills the input and
 * leaves a pending point, and Fork cuts the history there. The id and message count in the mark
 * must still match at each step, so Fork has to run before the new request joins the history.
 * Stamps kept beside the history give the rows their ages, and CarryJournal copies the undo
 * journal to the new id.
 */
#include "repl/rewind.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <utility>

#include "changes/journal.hpp"
#include "config/config.hpp"
#include "prompt/attachment.hpp"
#include "repl/commands.hpp"
#include "repl/input_box.hpp"
#include "repl/model.hpp"
#include "style/style.hpp"

namespace dovrel::repl {
namespace {

constexpr std::string_view kPastedName = "pasted text #";

// Stamps hold this hash in memory only: std::hash values need not be the same in another run of
// the program.
std::size_t TextHash(std::string_view content) { return std::hash<std::string_view>{}(content); }

/// The positions in `history` of its requests, in order.
std::vector<std::size_t> Requests(const std::vector<api::Message>& history) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (history[i].role == "user") out.push_back(i);
  }
  return out;
}

/// The pasted text a block named "pasted text #N" holds; nullopt for any other block.
std::optional<widget::PastedText> PastedOf(const prompt::Attached& block) {
  if (!block.name.starts_with(kPastedName)) return std::nullopt;
  const std::string_view digits = std::string_view(block.name).substr(kPastedName.size());
  int number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // The rest of the name must be a number to its end: "pasted text #3" gives 3, while "pasted text
  // #3b" or a name without digits gives nullopt.
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return widget::PastedText{number, block.content};
}

}  // namespace

void PutRequest(std::string_view content, widget::Input& input) {
  const std::string_view words = prompt::RequestWords(content);
  input.Reset();
  std::size_t at = 0;
  // Cutting at words.size() relies on the words being the very start of `content`, with the blocks
  // after them.
  for (const prompt::Attached& block : prompt::ReadAttachmentBlocks(content.substr(words.size()))) {
    const auto pasted = PastedOf(block);
    if (!pasted) continue;
    const std::string label = pasted->Label();
    // `at` only moves forward, so blocks meet their labels in order. With the words "see L now"
    // and the label "L", found is 4: "see " goes in, then the paste, `at` becomes 5 and " now"
    // follows after the loop. A block whose label does not come after `at` is skipped.
    const std::size_t found = words.find(label, at);
    if (found == std::string_view::npos) continue;
    input.InsertString(words.substr(at, found - at));
    // A paste again, so it becomes a chip as it did when it was made.
    (void)input.Paste(pasted->text);
    at = found + label.size();
  }
  input.InsertString(words.substr(at));
  ResizeInput(input);
}

bool Rewind::OnEsc(Clock::time_point now) {
  // A zero time means no first press is waiting. Presses at 0 and 300 ms make a pair and clear it,
  // so one at 400 ms counts as a first again; a press exactly 500 ms after the first starts a new
  // pair.
  const bool second = esc_at_ != Clock::time_point{} && now - esc_at_ < kRewindEscWindow;
  esc_at_ = second ? Clock::time_point{} : now;
  return second;
}

// Expects the request to be in the history already, since the last one gets `now`. The list is
// built anew because a compaction may have changed the requests: a stamp is carried over only
// where position and text still match, and the others start without a time.
void Rewind::Sent(const Conversation& chat, Clock::time_point now) {
  const std::vector<std::size_t> requests = Requests(chat.history);
  std::vector<Stamp> stamps;
  for (std::size_t n = 0; n < requests.size(); ++n) {
    const std::string& content = chat.history[requests[n]].content;
    const Stamp* known = StampOf(n, content);
    stamps.push_back(known != nullptr ? *known : Stamp{.text = TextHash(content), .sent = {}, .saved = {}});
  }
  if (!stamps.empty()) stamps.back().sent = now;
  stamps_ = std::move(stamps);
}

void Rewind::Resumed(const Conversation& chat, history::Time saved) {
  stamps_.clear();
  for (const std::size_t i : Requests(chat.history)) {
    stamps_.push_back({.text = TextHash(chat.history[i].content), .sent = {}, .saved = saved});
  }
}

const Rewind::Stamp* Rewind::StampOf(std::size_t n, std::string_view content) const {
  // Position and text must both match, so the same words sent twice keep separate ages.
  if (n >= stamps_.size() || stamps_[n].text != TextHash(content)) return nullptr;
  return &stamps_[n];
}

std::string Rewind::Age(const Stamp* stamp, Clock::time_point now) const {
  // `sent` comes first because it is exact for a request made in this run; one read from a file
  // has only the file's save time.
  if (stamp != nullptr && stamp->sent) {
    return history::AgoOf(std::chrono::floor<std::chrono::seconds>(now - *stamp->sent));
  }
  if (stamp != nullptr && stamp->saved) return history::Ago(*stamp->saved);
  return "earlier";  // a compaction's notes, or a request from before the screen knew
}

Menu Rewind::Picker(const Conversation& chat, Clock::time_point now) {
  Menu menu{.title = "Rewind to a request", .items = {}, .cursor = 0, .purpose = PickRewind{}};
  const std::vector<std::size_t> requests = Requests(chat.history);
  // Counts down on an unsigned index, testing before the decrement, so it ends cleanly at 0 and
  // with no requests. The row's value is the position in the history, not among the requests: for
  // user, assistant, user, assistant the rows carry "2" and "0".
  for (std::size_t n = requests.size(); n-- > 0;) {
    const std::string& content = chat.history[requests[n]].content;
    const std::string_view words = prompt::RequestWords(content);
    MenuItem row;
    row.label = style::Sanitize(history::ShortTitle(words.substr(0, words.find('\n'))), false);
    if (row.label.empty()) row.label = "(no words)";
    row.desc = Age(StampOf(n, content), now);
    row.value = std::to_string(requests[n]);
    menu.items.push_back(std::move(row));
  }
  offered_ = Mark{chat.session_id, chat.history.size()};
  return menu;
}

bool Rewind::Choose(const MenuItem& row, const Conversation& chat, widget::Input& input) {
  // The mark is used up by the first choice, even a refused one; another choice needs a new Picker
  // call.
  const std::optional<Mark> offered = std::exchange(offered_, std::nullopt);
  std::size_t keep = 0;
  const auto [end, ec] = std::from_chars(row.value.data(), row.value.data() + row.value.size(), keep);
  if (!offered || !offered->Holds(chat) || ec != std::errc{} || keep >= chat.history.size() ||
      chat.history[keep].role != "user") {
    return false;
  }
  const std::vector<std::size_t> requests = Requests(chat.history);
  // The role check above guarantees that the search finds `keep`. With requests at 0, 2 and 4, a
  // `keep` of 2 is request 2 of 3.
  const auto number = static_cast<std::size_t>(std::ranges::find(requests, keep) - requests.begin()) + 1;
  pending_ = Point{.at = *offered, .keep = keep, .request = number, .requests = requests.size()};
  PutRequest(chat.history[keep].content, input);
  return true;
}

std::optional<std::string> Rewind::Fork(Conversation& chat, const std::function<std::string()>& new_id) {
  const std::optional<Point> point = std::exchange(pending_, std::nullopt);
  if (!point || !point->at.Holds(chat)) return std::nullopt;
  std::string from = chat.session_id;
  // The chosen request goes too, because its text is in the input and comes back as the new
  // request. With `keep` 2, messages 0 and 1 stay.
  chat.history.resize(point->keep);
  chat.session_id = new_id();
  chat.title.clear();  // named from its first request, as a new conversation is
  // Only the stamps of the requests before the chosen one stay: for request 3 of 5, the first two.
  stamps_.resize(std::min(stamps_.size(), point->request - 1));
  return from;
}

bool Rewind::Cancel(const Conversation& chat) {
  // A point that no longer fits the conversation is dropped as well, but the result is then false.
  const std::optional<Point> point = std::exchange(pending_, std::nullopt);
  return point && point->at.Holds(chat);
}

std::string Rewind::View(const Conversation& chat, const ui::Styles& s, int width) const {
  if (!pending_ || !pending_->at.Holds(chat)) return {};
  // Cannot wrap below zero: the mark still holds and Choose accepted only a `keep` below that
  // message count. Six messages with `keep` 2 give 4.
  const std::size_t later = chat.history.size() - pending_->keep;
  // The way out first: a narrow terminal cuts the end of the line.
  const std::string line = fmt::format(
      "↶ rewound to request {} of {} · ctrl+c cancels · sending starts a new conversation without the {} "
      "message{} from there",
      pending_->request, pending_->requests, later, later == 1 ? "" : "s");
  return "  " + s.muted.Render(style::Truncate(line, std::max(width - 2, 10)));
}

runtime::Cmd CarryJournal(std::string from, std::string to) {
  // The command owns both ids because it runs after this function has returned.
  return [from = std::move(from), to = std::move(to)]() -> runtime::Msg {
    auto dir = config::UserDir();
    if (!dir) return {};
    auto entries = changes::ReadJournal(changes::JournalPath(*dir, from));
    if (!entries || entries->empty()) return {};
    // An apply in the new conversation that came first is never written over.
    const std::string target = changes::JournalPath(*dir, to);
    // Writes only when the target reads as empty; a journal that cannot be read is left alone too.
    if (auto there = changes::ReadJournal(target); !there || !there->empty()) return {};
    if (auto written = changes::WriteJournal(target, std::move(*entries)); !written) {
      return Error::Wrap("keep the undo journal", written.error());
    }
    return {};
  };
}

runtime::Cmd CmdRewind(Model& m, std::string_view /*arg*/) {
  // The ages in the rows are measured against display.now, so the clock is read before Picker
  // runs.
  m.display.ReadClock();
  Menu picker = m.rewind.Picker(m.chat, m.display.now);
  if (picker.items.empty()) {
    m.notice = m.display.s.muted.Render("no requests to rewind to yet");
    return {};
  }
  m.OpenMenu(std::move(picker));
  return {};
}

}  // namespace dovrel::repl
