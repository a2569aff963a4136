#include "repl/answer_stream.hpp"

#include <algorithm>
#include <utility>

namespace dovrel::repl {
namespace {

int Lines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

}  // namespace

std::optional<AnswerStream> AnswerStream::New(markdown::Options options, markdown::CodeNumbers numbers) {
  auto doc = markdown::StreamDocument::New(std::move(options), numbers);
  if (!doc) return std::nullopt;
  return AnswerStream(std::move(*doc), numbers);
}

std::string AnswerStream::Frame(int budget, std::string_view header) {
  std::vector<std::string> blocks = doc_.TakeFinal();
  const std::string& open = doc_.Open();
  if (printed_) {
    live_ = open;
    if (blocks.empty()) return {};
    return "\n" + markdown::JoinBlocks(blocks);  // a blank line after the block printed before
  }
  held_.insert(held_.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  live_ = markdown::JoinBlocks(held_);
  if (!open.empty()) live_ += (live_.empty() ? "" : "\n\n") + open;
  // An answer that fits stays whole in the live region; so does a single
  // block taller than the region, which has nothing final to print yet.
  if (held_.empty() || Lines(live_) <= budget) return {};
  printed_ = true;
  std::string out = std::string(header) + "\n" + markdown::JoinBlocks(held_);
  held_.clear();
  live_ = open;
  return out;
}

std::string AnswerStream::End() {
  doc_.End();
  std::vector<std::string> blocks = doc_.TakeFinal();
  live_.clear();
  if (printed_) return blocks.empty() ? std::string() : "\n" + markdown::JoinBlocks(blocks);
  held_.insert(held_.end(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  return markdown::JoinBlocks(std::exchange(held_, {}));
}

void AnswerStream::Resize(markdown::Options options) {
  if (printed_) {
    (void)doc_.Reset(std::move(options));  // a failure keeps the old width
    return;
  }
  // Nothing is printed yet: lay the whole answer out again.
  auto doc = markdown::StreamDocument::New(std::move(options), numbers_);
  if (!doc) return;
  doc->Append(doc_.Text());
  doc_ = std::move(*doc);
  held_.clear();
}

}  // namespace dovrel::repl
