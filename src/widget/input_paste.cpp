// Pastes: whole, as a chip, or refused; and the chips' bookkeeping as the
// text around them changes.
#include <algorithm>

#include "widget/input.hpp"

namespace dovrel::widget {
namespace {

bool Collapses(const PasteRules& rules, std::string_view text) {
  const bool by_lines = rules.ChipLines > 0 && CountLines(text) > static_cast<std::size_t>(rules.ChipLines);
  const bool by_chars = rules.ChipChars > 0 && CodePoints(text) > static_cast<std::size_t>(rules.ChipChars);
  return by_lines || by_chars;
}

}  // namespace

PasteOutcome Input::Paste(std::string_view text) {
  goal_column_.reset();
  std::string clean = CleanText(text);
  const std::size_t used = Length();
  const auto limit = static_cast<std::size_t>(std::max(CharLimit, 0));
  const auto over_limit = [&](std::size_t adds) { return limit > 0 && used + adds > limit; };
  if (!Collapses(Pastes, clean)) {
    const std::size_t chars = CodePoints(clean);
    if (over_limit(chars)) {
      return {PasteOutcome::Kind::Refused, chars, limit, false};
    }
    insert(clean);
    follow();
    return {};
  }
  if (Pastes.MaxChipBytes > 0 && clean.size() > Pastes.MaxChipBytes) {
    return {PasteOutcome::Kind::Refused, clean.size(), Pastes.MaxChipBytes, true};
  }
  PastedText pasted{static_cast<int>(pasted_.size()) + 1, std::move(clean)};
  const std::size_t label_chars = CodePoints(pasted.Label());
  if (over_limit(label_chars)) {
    return {PasteOutcome::Kind::Refused, label_chars, limit, false};
  }
  insert_chip(std::move(pasted));
  follow();
  return {PasteOutcome::Kind::Collapsed, 0, 0, false};
}

std::vector<PastedText> Input::Chips() const {
  std::vector<PastedText> out;
  for (const Chip& c : chips_) out.push_back(pasted_[static_cast<std::size_t>(c.number - 1)]);
  return out;
}

std::string Input::Expanded() const {
  std::string out;
  std::size_t from = 0;
  for (const Chip& c : chips_) {
    out.append(value_, from, c.begin - from);
    out += pasted_[static_cast<std::size_t>(c.number - 1)].Text;
    from = c.end;
  }
  out.append(value_, from);
  return out;
}

bool Input::SetExpanded(std::string_view text) {
  std::string value = CleanText(text);
  for (const PastedText& p : pasted_) {
    if (p.Text.empty()) continue;
    if (const std::size_t at = value.find(p.Text); at != std::string::npos) value.replace(at, p.Text.size(), p.Label());
  }
  if (CharLimit > 0 && CodePoints(value) > static_cast<std::size_t>(CharLimit)) return false;
  SetValue(value);
  return true;
}

void Input::insert_chip(PastedText pasted) {
  const std::string label = pasted.Label();
  const std::size_t at = cursor_;
  changed();
  value_.insert(at, label);
  shift_chips(at, static_cast<std::ptrdiff_t>(label.size()));
  const Chip chip{at, at + label.size(), pasted.Number};
  chips_.insert(std::ranges::upper_bound(chips_, at, {}, &Chip::begin), chip);
  pasted_.push_back(std::move(pasted));
  cursor_ = chip.end;
}

void Input::shift_chips(std::size_t from, std::ptrdiff_t by) {
  for (Chip& c : chips_) {
    if (c.begin >= from) {
      c.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.begin) + by);
      c.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.end) + by);
    }
  }
}

// Labels are unique in a run ("#N" counts up), so one found in the text is
// the chip it names.
void Input::rechip() {
  chips_.clear();
  for (const PastedText& p : pasted_) {
    const std::string label = p.Label();
    const std::size_t at = value_.find(label);
    if (at != std::string::npos) chips_.push_back({at, at + label.size(), p.Number});
  }
  std::ranges::sort(chips_, {}, &Chip::begin);
  cursor_ = snap(cursor_);
}

const Input::Chip* Input::ChipOver(std::size_t pos) const {
  for (const Chip& c : chips_) {
    if (c.begin <= pos && pos < c.end) return &c;
  }
  return nullptr;
}

}  // namespace dovrel::widget
