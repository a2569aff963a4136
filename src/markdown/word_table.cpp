/*
 * Stores words in a power-of-two array of slots, where a collision moves on to the next slot and
 * wraps at the end. Add and SetNext go through Insert, which may rebuild the array; Find probes
 * from the same hash in the same order. Slots hold views, so the words' text must outlive the
 * table.
 */
#include "markdown/word_table.hpp"

#include <array>

namespace dovrel::markdown {
namespace {

std::uint32_t Hash(std::string_view word) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : word) {
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return h;
}

constexpr std::size_t kLongestFoldedWord = 32;

}  // namespace

void WordTable::Add(std::string_view word, TokenKind kind) {
  WordInfo* info = Insert(word);
  // Plain also marks a fresh slot, so a kind set earlier stays.
  if (info->kind == TokenKind::Plain) info->kind = kind;
}

void WordTable::SetNext(std::string_view word, TokenKind next) {
  WordInfo* info = Insert(word);
  if (info->kind == TokenKind::Plain) info->kind = TokenKind::Keyword;
  info->next = next;
}

WordInfo* WordTable::Insert(std::string_view word) {
  // At most half the slots fill, so a probe ends at an empty one: with 64 slots, the 33rd word
  // doubles them first.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(word) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.word.empty()) {
      slot.word = word;
      ++used_;
      return &slot.info;
    }
    if (slot.word == word) return &slot.info;
  }
}

void WordTable::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
  used_ = 0;
  for (const Slot& slot : old) {
    // A slot's position depends on the mask, so each word is placed anew.
    if (!slot.word.empty()) *Insert(slot.word) = slot.info;
  }
}

const WordInfo* WordTable::Find(std::string_view word, bool fold_case) const {
  if (slots_.empty() || word.empty()) return nullptr;
  std::array<char, kLongestFoldedWord> folded{};
  if (fold_case) {
    if (word.size() > folded.size()) return nullptr;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = word[i];
      folded[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    word = std::string_view(folded.data(), word.size());
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(word) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.word.empty()) return nullptr;
    if (slot.word == word) return &slot.info;
  }
}

}  // namespace dovrel::markdown
