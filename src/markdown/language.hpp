// How a language is described to the highlighter: plain data, no code. The
// lexer (lexer.cpp) reads these fields; adding a language means adding one
// `LanguageRules` value to one of the lang_*.cpp tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "markdown/highlight.hpp"

namespace dovrel::markdown {

enum class Escapes : std::uint8_t {
  None,       // nothing is escaped ('…' in shell, r"…" in Python)
  Backslash,  // \n, \x41, \u{…}
  Doubled,    // the closing quote written twice ('it''s' in SQL, @"a""b" in C#)
  Backtick,   // `n in PowerShell
};

enum class Interpolation : std::uint8_t {
  None,
  Dollar,          // $name and ${expr} (shell, Kotlin, PHP, PowerShell)
  DollarBrace,     // ${expr} (JavaScript templates)
  Brace,           // {expr}, with {{ as a literal brace (f-strings, C# $"…")
  HashBrace,       // #{expr} (Ruby)
  BackslashParen,  // \(expr) (Swift)
};

enum class QuoteForm : std::uint8_t {
  Plain,    // `open` … `close`
  CppRaw,   // R"delim( … )delim"
  HashRaw,  // r#"…"# and #"…"#: as many hashes close as opened
  LuaLong,  // [[ … ]], [==[ … ]==]
};

struct Quote {
  std::string_view open;
  std::string_view close;
  Escapes escapes = Escapes::Backslash;
  Interpolation interpolation = Interpolation::None;
  bool multiline = false;
  bool short_only = false;  // a character literal: one character or escape, else not a string
  QuoteForm form = QuoteForm::Plain;
};

struct BlockComment {
  std::string_view open;
  std::string_view close;
};

enum class LexMode : std::uint8_t { Code, Diff, Markup };

enum class KeyRule : std::uint8_t {
  None,
  Colon,       // a string followed by ':' (JSON)
  Equals,      // a bare key at line start followed by '=' (TOML)
  LineColon,   // "key:" at line start, after indentation and "- " (YAML, make targets)
  BraceColon,  // a name followed by ':' inside braces (CSS properties)
};

enum class VariableRule : std::uint8_t {
  None,
  Shell,       // $name ${…} $1 $@ $?
  Make,        // $(…) ${…} $@ $<
  Dollar,      // $name (PHP)
  PowerShell,  // $name $env:NAME ${…}
  Ruby,        // @ivar @@cvar $global
};

struct LanguageRules {
  std::string_view name = {};
  std::span<const std::string_view> aliases = {};
  LexMode mode = LexMode::Code;

  std::span<const std::string_view> line_comments = {};
  std::span<const BlockComment> block_comments = {};
  bool nested_comments = false;
  bool comment_after_space = false;  // a line comment starts a line or follows a blank

  std::span<const Quote> quotes = {};    // tried in order: longest openers first
  std::string_view quote_prefixes = {};  // letters allowed right before a quote ("rbfu")
  char raw_prefix = 0;                   // the prefix letter that makes a string raw
  Escapes raw_escapes = Escapes::None;   // how a raw string escapes its quote
  char interpolation_prefix = 0;         // the prefix letter that turns on {expr}

  std::span<const std::string_view> keywords = {};
  std::span<const std::string_view> types = {};
  std::span<const std::string_view> literals = {};
  std::span<const std::string_view> builtins = {};       // coloured as functions
  std::span<const std::string_view> definers = {};       // the next name is a function
  std::span<const std::string_view> type_definers = {};  // the next name is a type
  bool case_insensitive = false;                         // word lists are lower case, matched without case

  bool calls = true;               // name( is a function call
  bool capitalized_types = false;  // CamelCase names are types
  bool dashed_commands = false;    // Verb-Noun names are commands (PowerShell)
  bool macros = false;             // name! is a macro call (Rust)
  bool preprocessor = false;       // # directives at line start
  bool hash_attributes = false;    // #[…] and #![…] (Rust)
  bool selectors = false;          // CSS: names, .classes and #ids outside braces
  bool section_headers = false;    // [table] lines (TOML, INI)
  bool symbols = false;            // :name symbols (Ruby)
  char annotation_sigil = 0;       // '@' for @Override, @decorator
  VariableRule variables = VariableRule::None;
  KeyRule keys = KeyRule::None;
  std::string_view ident_extra = {};  // characters allowed inside names besides [A-Za-z0-9_]
};

// Comment forms that languages of every family share.
inline constexpr std::string_view kHashComments[] = {"#"};
inline constexpr std::string_view kSlashComments[] = {"//"};
inline constexpr BlockComment kSlashStar[] = {{"/*", "*/"}};

// The language tables, grouped by family.
std::span<const LanguageRules> CFamilyLanguages();
std::span<const LanguageRules> ScriptLanguages();
std::span<const LanguageRules> DataLanguages();

}  // namespace dovrel::markdown
