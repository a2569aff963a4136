#include "markdown/answer_presenter.hpp"

#include <algorithm>
#include <utility>

namespace dovrel::markdown {
namespace {

int Lines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

}  // namespace

std::string_view LastLines(std::string_view text, int count) {
  std::size_t pos = text.size();
  for (int seen = 0; pos > 0; --pos) {
    if (text[pos - 1] == '\n' && ++seen == count) return text.substr(pos);
  }
  return text;
}

Result<AnswerPresenter> AnswerPresenter::New(Options options, CodeNumbers numbers) {
  auto doc = StreamDocument::New(std::move(options), numbers);
  if (!doc) return Fail(doc.error());
  return AnswerPresenter(std::move(*doc), numbers);
}

std::string AnswerPresenter::Frame(int hold, std::string_view header) {
  std::vector<std::string> blocks = doc_.TakeFinal();
  const std::string& open = doc_.Open();
  if (printed_) {
    live_ = open;
    if (blocks.empty()) return {};
    return "\n" + JoinBlocks(blocks);  // a blank line after the block committed before
  }
  held_.insert(held_.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  live_ = JoinBlocks(held_);
  if (!open.empty()) live_ += (live_.empty() ? "" : "\n\n") + open;
  // An answer that fits stays whole in the live part; so does a single
  // block taller than the room, which has nothing final to commit yet.
  if (held_.empty() || Lines(live_) <= hold) return {};
  printed_ = true;
  std::string out = header.empty() ? std::string() : std::string(header) + "\n";
  out += JoinBlocks(held_);
  held_.clear();
  live_ = open;
  return out;
}

std::string AnswerPresenter::End() {
  doc_.End();
  std::vector<std::string> blocks = doc_.TakeFinal();
  live_.clear();
  if (printed_) return blocks.empty() ? std::string() : "\n" + JoinBlocks(blocks);
  held_.insert(held_.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  return JoinBlocks(std::exchange(held_, {}));
}

void AnswerPresenter::Resize(Options options) {
  if (printed_) {
    (void)doc_.Reset(std::move(options));  // a failure keeps the old width
    return;
  }
  // Nothing is committed yet: lay the whole answer out again.
  auto doc = StreamDocument::New(std::move(options), numbers_);
  if (!doc) return;
  doc->Append(doc_.Text());
  doc_ = std::move(*doc);
  held_.clear();
}

}  // namespace dovrel::markdown
