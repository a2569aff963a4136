// A language ready for the lexer: its rules, its word table and a byte class
// table saying which characters start names, numbers, operators or one of
// the language's special forms (comments, quotes, sigils).
#pragma once

#include <array>
#include <cstdint>

#include "markdown/language.hpp"
#include "markdown/word_table.hpp"

namespace dovrel::markdown {

namespace charclass {
inline constexpr std::uint8_t kIdentStart = 1;
inline constexpr std::uint8_t kIdentChar = 2;
inline constexpr std::uint8_t kDigit = 4;
inline constexpr std::uint8_t kOperator = 8;
inline constexpr std::uint8_t kSpace = 16;
inline constexpr std::uint8_t kSpecial = 32;  // may open a comment, quote or sigil form
}  // namespace charclass

struct Language {
  const LanguageRules* rules = nullptr;
  WordTable words;
  std::array<std::uint8_t, 256> classes{};
};

}  // namespace dovrel::markdown
