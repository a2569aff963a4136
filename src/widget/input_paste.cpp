// Pastes: whole, as a chip, or refused; and the chips' bookkeeping as the
// text around them changes.
#include <algorithm>

#include "widget/input.hpp"

namespace dovrel::widget {
namespace {

// Both limits are exclusive and passing either is enough: with chip_lines at 10, ten lines go in
// whole and eleven collapse.
bool Collapses(const PasteRules& rules, std::string_view text) {
  const bool by_lines = rules.chip_lines > 0 && CountLines(text) > static_cast<std::size_t>(rules.chip_lines);
  const bool by_chars = rules.chip_chars > 0 && CodePoints(text) > static_cast<std::size_t>(rules.chip_chars);
  return by_lines || by_chars;
}

}  // namespace

// Cleaning comes first, so the counts are of what would be stored. Text that goes in whole is
// charged its code points against char_limit; a chip is charged only its label, while
// max_chip_bytes bounds the text behind it.
PasteOutcome Input::Paste(std::string_view text) {
  goal_column_.reset();
  std::string clean = CleanText(text);
  const std::size_t used = Length();
  const auto limit = static_cast<std::size_t>(std::max(char_limit, 0));
  const auto over_limit = [&](std::size_t adds) { return limit > 0 && used + adds > limit; };
  if (!Collapses(pastes, clean)) {
    const std::size_t chars = CodePoints(clean);
    if (over_limit(chars)) {
      return {PasteOutcome::Kind::Refused, chars, limit, false};
    }
    Insert(clean);
    Follow();
    return {};
  }
  if (pastes.max_chip_bytes > 0 && clean.size() > pastes.max_chip_bytes) {
    return {PasteOutcome::Kind::Refused, clean.size(), pastes.max_chip_bytes, true};
  }
  // The number is the paste's index in pasted_ plus one, which is how Chips and Expanded find the
  // text again. A refusal below uses up no number.
  PastedText pasted{static_cast<int>(pasted_.size()) + 1, std::move(clean)};
  const std::size_t label_chars = CodePoints(pasted.Label());
  if (over_limit(label_chars)) {
    return {PasteOutcome::Kind::Refused, label_chars, limit, false};
  }
  InsertChip(std::move(pasted));
  Follow();
  return {PasteOutcome::Kind::Collapsed, 0, 0, false};
}

std::vector<PastedText> Input::Chips() const {
  std::vector<PastedText> out;
  for (const Chip& c : chips_) out.push_back(pasted_[static_cast<std::size_t>(c.number - 1)]);
  return out;
}

// Relies on chips_ being in text order without overlaps; otherwise c.begin - from would wrap below
// zero.
std::string Input::Expanded() const {
  std::string out;
  std::size_t from = 0;
  for (const Chip& c : chips_) {
    out.append(value_, from, c.begin - from);
    out += pasted_[static_cast<std::size_t>(c.number - 1)].text;
    from = c.end;
  }
  out.append(value_, from);
  return out;
}

bool Input::SetExpanded(std::string_view text) {
  std::string value = CleanText(text);
  for (const PastedText& p : pasted_) {
    // An empty string is found at 0, which would put a label at the front of the value.
    if (p.text.empty()) continue;
    if (const std::size_t at = value.find(p.text); at != std::string::npos) value.replace(at, p.text.size(), p.Label());
  }
  // Counted with the labels back in, so a chip weighs the same here as in Paste.
  if (char_limit > 0 && CodePoints(value) > static_cast<std::size_t>(char_limit)) return false;
  SetValue(value);
  return true;
}

void Input::InsertChip(PastedText pasted) {
  const std::string label = pasted.Label();
  const std::size_t at = cursor_;
  Changed();
  value_.insert(at, label);
  // Older chips move before the new one joins the list; added first, it would begin at the
  // insertion point and be shifted off its own label.
  ShiftChips(at, static_cast<std::ptrdiff_t>(label.size()));
  const Chip chip{at, at + label.size(), pasted.number};
  chips_.insert(std::ranges::upper_bound(chips_, at, {}, &Chip::begin), chip);
  pasted_.push_back(std::move(pasted));
  cursor_ = chip.end;
}

void Input::ShiftChips(std::size_t from, std::ptrdiff_t by) {
  for (Chip& c : chips_) {
    if (c.begin >= from) {
      c.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.begin) + by);
      c.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.end) + by);
    }
  }
}

// Labels are unique in a run ("#N" counts up), so one found in the text is
// the chip it names.
void Input::Rechip() {
  chips_.clear();
  for (const PastedText& p : pasted_) {
    const std::string label = p.Label();
    const std::size_t at = value_.find(label);
    if (at != std::string::npos) chips_.push_back({at, at + label.size(), p.number});
  }
  // pasted_ runs in number order, which need not be the text order that Expanded needs.
  std::ranges::sort(chips_, {}, &Chip::begin);
  cursor_ = Snap(cursor_);
}

// The end is exclusive: a chip from 3 to 10 covers 9 but not 10.
const Input::Chip* Input::ChipOver(std::size_t pos) const {
  for (const Chip& c : chips_) {
    if (c.begin <= pos && pos < c.end) return &c;
  }
  return nullptr;
}

}  // namespace dovrel::widget
