// The list of known languages, compiled once on first use, and the lookup by
// fence info word.

#include <algorithm>
#include <string>
#include <vector>

#include "markdown/compiled_language.hpp"
#include "markdown/text_chars.hpp"

namespace dovrel::markdown {
namespace {

// Turns the plain rule tables into the form the lexer reads: a 256-entry table of byte classes and
// a word map per language. FindLanguage normalizes the requested name and searches the registry,
// whose first use compiles the three families in order. Compile points a Language at its rules
// first, because BuildClasses and BuildWords both read through that pointer. The result is const
// from then on, so the pointers handed out stay valid while the registry lives.
constexpr std::string_view kOperatorChars = "+-*/%=<>!&|^~?:";

// Marks the first byte of an opener. RunCode calls Special() just for marked bytes, so an opener
// left out here would go unrecognized in code.
void AddSpecial(Language& lang, std::string_view opener) {
  if (!opener.empty()) lang.classes[static_cast<unsigned char>(opener.front())] |= charclass::kSpecial;
}

void BuildClasses(Language& lang) {
  using namespace charclass;
  const LanguageRules& rules = *lang.rules;
  // An int counter can reach 256 and end the loop. Bytes from 0x80 up count as letters, which
  // keeps UTF-8 names in one piece.
  for (int c = 0; c < 256; ++c) {
    std::uint8_t cls = 0;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80) {
      cls |= kIdentStart | kIdentChar;
    }
    if (c >= '0' && c <= '9') cls |= kDigit | kIdentChar;
    if (c == ' ' || c == '\t' || c == '\r') cls |= kSpace;
    lang.classes[static_cast<std::size_t>(c)] = cls;
  }
  // Must run before the ident_extra loop, which tests kOperator to tell a character that may start
  // a name from one that may only continue it.
  for (const char c : kOperatorChars) lang.classes[static_cast<unsigned char>(c)] |= kOperator;
  for (const char c : rules.ident_extra) {
    // "$" may start a name ($el in JavaScript); "-", "?" and "!" only continue one.
    auto& cls = lang.classes[static_cast<unsigned char>(c)];
    cls |= (cls & kOperator) ? kIdentChar : (kIdentStart | kIdentChar);
  }
  for (const auto& comment : rules.line_comments) AddSpecial(lang, comment);
  for (const auto& comment : rules.block_comments) AddSpecial(lang, comment.open);
  for (const auto& quote : rules.quotes) AddSpecial(lang, quote.open);
  // These letters keep their name classes too; RunCode tries a quote first and falls back to a
  // word.
  for (const char c : rules.quote_prefixes) lang.classes[static_cast<unsigned char>(c)] |= kSpecial;
  if (rules.annotation_sigil != 0) AddSpecial(lang, std::string_view(&rules.annotation_sigil, 1));
  switch (rules.variables) {
    case VariableRule::None:
      break;
    case VariableRule::Ruby:
      AddSpecial(lang, "@");
      AddSpecial(lang, "$");
      break;
    default:
      AddSpecial(lang, "$");
      break;
  }
  if (rules.hash_attributes) AddSpecial(lang, "#");
  if (rules.selectors) {
    AddSpecial(lang, "#");
    AddSpecial(lang, ".");
  }
  if (rules.symbols) AddSpecial(lang, ":");
}

void BuildWords(Language& lang) {
  const LanguageRules& rules = *lang.rules;
  const std::pair<std::span<const std::string_view>, TokenKind> lists[] = {
      {rules.keywords, TokenKind::Keyword},
      {rules.types, TokenKind::Type},
      {rules.literals, TokenKind::Literal},
      {rules.builtins, TokenKind::Function},
  };
  for (const auto& [words, kind] : lists) {
    for (const auto& word : words) lang.words.Add(word, kind);
  }
  for (const auto& word : rules.definers) lang.words.SetNext(word, TokenKind::Function);
  for (const auto& word : rules.type_definers) lang.words.SetNext(word, TokenKind::Type);
}

std::vector<Language> Compile() {
  std::vector<Language> langs;
  for (const auto family : {CFamilyLanguages(), ScriptLanguages(), DataLanguages()}) {
    for (const LanguageRules& rules : family) {
      Language lang;
      // Points into the family's table instead of copying it, so the tables must outlive the
      // registry.
      lang.rules = &rules;
      BuildClasses(lang);
      BuildWords(lang);
      langs.push_back(std::move(lang));
    }
  }
  return langs;
}

const std::vector<Language>& Registry() {
  static const std::vector<Language> languages = Compile();
  return languages;
}

// "{.Python}" → "python": the first word of a fence's info string, without
// the attribute-style braces and dot some writers use, lower-cased.
std::string NormalizeName(std::string_view name) {
  const auto start = name.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  name.remove_prefix(start);
  if (name.front() == '{') name.remove_prefix(1);
  // Cuts at a blank, comma or closing brace: "python,numbers" gives "python", and "{.Python}" is
  // ".Python" here before the dot goes.
  name = name.substr(0, name.find_first_of(" \t},"));
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), ToLower);
  return out;
}

}  // namespace

const Language* FindLanguage(std::string_view name) {
  const std::string wanted = NormalizeName(name);
  if (wanted.empty()) return nullptr;
  // The first match in table order wins, so an alias in an earlier language beats the same name in
  // a later one. Names and aliases must be lower case to match.
  for (const Language& lang : Registry()) {
    if (lang.rules->name == wanted) return &lang;
    const auto& aliases = lang.rules->aliases;
    if (std::find(aliases.begin(), aliases.end(), wanted) != aliases.end()) return &lang;
  }
  return nullptr;
}

std::string_view LanguageName(const Language& language) { return language.rules->name; }

}  // namespace dovrel::markdown
