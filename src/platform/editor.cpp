/*
 * Picks the editor command from the environment and splits such text in one pass, tracking the
 * open quote and whether a word has begun.
 */
#include "platform/editor.hpp"

#include "platform/terminal_info.hpp"

namespace dovrel::platform {

std::string EditorCommand() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const auto value = GetEnv(name);
    if (value && value->find_first_not_of(" \t") != std::string::npos) return *value;
  }
  return DefaultEditor();
}

std::vector<std::string> CommandWords(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quote == '\'' && c != '\'') {
      word += c;
    } else if (c == '\\' && quote != '\'' && i + 1 < command.size()) {
      word += command[++i];
      in_word = true;
    } else if (c == '"' || c == '\'') {
      if (quote == 0) {
        quote = c;
        // Set at the quote itself, so "" gives an empty word, not none.
        in_word = true;
      } else if (quote == c) {
        quote = 0;
      } else {
        word += c;
      }
    } else if ((c == ' ' || c == '\t') && quote == 0) {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no blank after it; an unclosed quote ends here too.
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace dovrel::platform
