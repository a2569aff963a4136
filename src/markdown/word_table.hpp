// A small open-addressing hash table from a language's words (keywords,
// types, literals, built-ins) to how they are coloured. Built once per
// language; looked up for every name the lexer meets, so it stays flat.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "markdown/highlight.hpp"

namespace dovrel::markdown {

struct WordInfo {
  TokenKind kind = TokenKind::Plain;
  TokenKind next = TokenKind::Plain;  // the kind given to the name that follows (def → Function)
};

class WordTable {
 public:
  /// Adds `word` unless present; an earlier kind wins.
  void Add(std::string_view word, TokenKind kind);
  /// Marks `word` (adding it as a keyword if absent) as naming what follows.
  void SetNext(std::string_view word, TokenKind next);
  /// Looks `word` up; with `fold_case` the word is lower-cased first (the
  /// table then holds lower-case words).
  const WordInfo* Find(std::string_view word, bool fold_case) const;

 private:
  struct Slot {
    std::string_view word;
    WordInfo info;
  };
  WordInfo* Insert(std::string_view word);
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace dovrel::markdown
