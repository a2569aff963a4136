/*
 * Runs the highlighter over short snippets and compares the tokens with tables written by hand.
 * FindLanguage turns the info string of a code block into a Language, Tokenize splits code into
 * ranges with a kind, and Pieces joins the two so that a table can name the text of a token
 * instead of its offsets. Text without a kind of its own gets no token, so a table also fixes what
 * must stay uncoloured. The last test drops the tables and checks rules that hold for the tokens
 * of each listed language.
 */
#include "markdown/highlight.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dovrel::markdown {
namespace {

using K = TokenKind;

// A token with its offsets replaced by the text they cover. The view points into the snippet,
// which has to outlive the piece; equality compares the characters, not the addresses.
struct Piece {
  std::string_view text;
  TokenKind kind;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// GoogleTest finds this by argument lookup when a comparison fails, so it has to stay in the
// namespace of Piece. The kind is printed as its number in TokenKind.
void PrintTo(const Piece& piece, std::ostream* os) {
  *os << "{\"" << piece.text << "\", " << static_cast<int>(piece.kind) << "}";
}

// The language is looked up by info string, so a table row may use an alias such as "rs" or "yml".
std::vector<Piece> Pieces(std::string_view code, std::string_view language) {
  const Language* lang = FindLanguage(language);
  EXPECT_NE(lang, nullptr) << language;
  std::vector<Piece> pieces;
  // The EXPECT above doesn't stop the function, so this return keeps the null pointer from being
  // dereferenced; the empty list then fails the comparison too.
  if (lang == nullptr) return pieces;
  for (const Token& token : Tokenize(code, *lang)) {
    // Ranges are half open: in the "py" row {x!r} covers 30 to 35, and the blank after it starts
    // at 35.
    pieces.push_back({code.substr(token.begin, token.end - token.begin), token.kind});
  }
  return pieces;
}

// Each row must match in full and in order, so one token too many fails as surely as one missing.
TEST(Highlight, TokenTablesPerLanguage) {
  struct Case {
    std::string_view language;
    std::string_view code;
    std::vector<Piece> want;
  };
  // Strings are cut at interpolations and, in several languages, at escapes: f"{x!r} {{y}}\n"
  // gives seven pieces. Neighbours of one kind may come as a single token, as "}}\n" does there
  // and "=$(" in the bash row. Some rows fix what must not match: the 'a of Rust opens no
  // character literal, and a # directly after other text starts no comment in bash or YAML.
  const Case cases[] = {
      {"c",
       "#include <stdio.h>\nint main(void) { return 0x1F; } // end",
       {{"#include", K::Preprocessor},
        {"<stdio.h>", K::String},
        {"int", K::Type},
        {"main", K::Function},
        {"void", K::Type},
        {"return", K::Keyword},
        {"0x1F", K::Number},
        {"// end", K::Comment}}},
      {"c++",
       "auto s = R\"x(a \"q\" b)x\"; char c = '\\n';",
       {{"auto", K::Keyword},
        {"=", K::Operator},
        {"R\"x(a \"q\" b)x\"", K::String},
        {"char", K::Type},
        {"=", K::Operator},
        {"'\\n'", K::String}}},
      {"go",
       "func (s *Srv) Run() error {\n\tr := `raw\nline`\n}",
       {{"func", K::Keyword},
        {"*", K::Operator},
        {"Srv", K::Type},
        {"Run", K::Function},
        {"error", K::Type},
        {":=", K::Operator},
        {"`raw\nline`", K::String}}},
      {"rs",
       "#[derive(Debug)]\nfn f<'a>(x: &'a str) { println!(r#\"\"q\"\"#); }",
       {{"#[derive(Debug)]", K::Annotation},
        {"fn", K::Keyword},
        {"f", K::Function},
        {"<", K::Operator},
        {">", K::Operator},
        {":", K::Operator},
        {"&", K::Operator},
        {"str", K::Type},
        {"println!", K::Function},
        {"r#\"\"q\"\"#", K::String}}},
      {"py",
       "@cache\ndef f(x):\n    return f\"{x!r} {{y}}\\n\"  # c",
       {{"@cache", K::Annotation},
        {"def", K::Keyword},
        {"f", K::Function},
        {":", K::Operator},
        {"return", K::Keyword},
        {"f\"", K::String},
        {"{x!r}", K::Variable},
        {" ", K::String},
        {"{{", K::Escape},
        {"y", K::String},
        {"}}\\n", K::Escape},
        {"\"", K::String},
        {"# c", K::Comment}}},
      {"python",
       "s = '''a\n'b'\n''' + r'\\d'",
       {{"=", K::Operator}, {"'''a\n'b'\n'''", K::String}, {"+", K::Operator}, {"r'\\d'", K::String}}},
      {"ts",
       "const $el: number = `n=${a + 1}`;",
       {{"const", K::Keyword},
        {":", K::Operator},
        {"number", K::Type},
        {"=", K::Operator},
        {"`n=", K::String},
        {"${a + 1}", K::Variable},
        {"`", K::String}}},
      {"cs",
       "var p = @\"C:\\dir\"\"x\" + $\"{n}\";",
       {{"var", K::Keyword},
        {"=", K::Operator},
        {"@\"C:\\dir", K::String},
        {"\"\"", K::Escape},
        {"x\"", K::String},
        {"+", K::Operator},
        {"$\"", K::String},
        {"{n}", K::Variable},
        {"\"", K::String}}},
      {"kotlin",
       "val s = \"hi $name\" /* a /* b */ c */",
       {{"val", K::Keyword},
        {"=", K::Operator},
        {"\"hi ", K::String},
        {"$name", K::Variable},
        {"\"", K::String},
        {"/* a /* b */ c */", K::Comment}}},
      {"swift",
       "let s = \"v \\(x)\"",
       {{"let", K::Keyword}, {"=", K::Operator}, {"\"v ", K::String}, {"\\(x)", K::Variable}, {"\"", K::String}}},
      {"bash",
       "echo \"$HOME/${dir}\" # c\nx=$(ls)#notcomment",
       {{"echo", K::Function},
        {"\"", K::String},
        {"$HOME", K::Variable},
        {"/", K::String},
        {"${dir}", K::Variable},
        {"\"", K::String},
        {"# c", K::Comment},
        {"=$(", K::Operator},
        {"ls", K::Function}}},
      {"ps1",
       "$x = Get-Item $env:HOME -eq $null",
       {{"$x", K::Variable},
        {"=", K::Operator},
        {"Get-Item", K::Function},
        {"$env:HOME", K::Variable},
        {"-", K::Operator},
        {"eq", K::Keyword},
        {"$null", K::Literal}}},
      {"json",
       "{\"k\": [1, \"v\", true]}",
       {{"\"k\"", K::Key}, {":", K::Operator}, {"1", K::Number}, {"\"v\"", K::String}, {"true", K::Literal}}},
      {"yml",
       "- name: app # c\n  url: http://x#y",
       {{"-", K::Operator},
        {"name", K::Key},
        {":", K::Operator},
        {"# c", K::Comment},
        {"url", K::Key},
        {":", K::Operator},
        {"://", K::Operator}}},
      {"toml",
       "[server]\nport = 80\n\"a b\" = 'x'",
       {{"[server]", K::Type},
        {"port", K::Key},
        {"=", K::Operator},
        {"80", K::Number},
        {"\"a b\"", K::Key},
        {"=", K::Operator},
        {"'x'", K::String}}},
      {"sql",
       "SELECT count(*) FROM t WHERE s = 'it''s' -- c",
       {{"SELECT", K::Keyword},
        {"count", K::Function},
        {"*", K::Operator},
        {"FROM", K::Keyword},
        {"WHERE", K::Keyword},
        {"=", K::Operator},
        {"'it", K::String},
        {"''", K::Escape},
        {"s'", K::String},
        {"-- c", K::Comment}}},
      {"diff",
       "--- a/f\n+++ b/f\n@@ -1 +1 @@\n-old\n+new\n same",
       {{"--- a/f", K::DiffHeader},
        {"+++ b/f", K::DiffHeader},
        {"@@ -1 +1 @@", K::DiffHunk},
        {"-old", K::DiffDelete},
        {"+new", K::DiffAdd}}},
      {"html",
       "<a href=\"/x\">&amp;<!-- c --></a>",
       {{"<a", K::Tag},
        {"href", K::Attribute},
        {"\"/x\"", K::String},
        {">", K::Tag},
        {"&amp;", K::Escape},
        {"<!-- c -->", K::Comment},
        {"</a>", K::Tag}}},
      {"css",
       ".box { color: #fff; }",
       {{".box", K::Attribute}, {"color", K::Key}, {":", K::Operator}, {"#fff", K::Number}}},
      {"lua",
       "local s = [==[a]]b]==] -- c",
       {{"local", K::Keyword}, {"=", K::Operator}, {"[==[a]]b]==]", K::String}, {"-- c", K::Comment}}},
      {"rb",
       "def go?(x) = @v + \"#{x}\"",
       {{"def", K::Keyword},
        {"go?", K::Function},
        {"=", K::Operator},
        {"@v", K::Variable},
        {"+", K::Operator},
        {"\"", K::String},
        {"#{x}", K::Variable},
        {"\"", K::String}}},
      {"php",
       "function f($a) { return null; }",
       {{"function", K::Keyword},
        {"f", K::Function},
        {"$a", K::Variable},
        {"return", K::Keyword},
        {"null", K::Literal}}},
      {"make",
       "all: main.o\n\t$(CC) -o $@",
       {{"all", K::Key}, {":", K::Operator}, {"$(CC)", K::Variable}, {"-", K::Operator}, {"$@", K::Variable}}},
      {"dockerfile",
       "FROM debian AS b\nRUN echo $HOME",
       {{"FROM", K::Keyword}, {"AS", K::Keyword}, {"RUN", K::Keyword}, {"$HOME", K::Variable}}},
      {"java",
       "@Override public String f() { return null; }",
       {{"@Override", K::Annotation},
        {"public", K::Keyword},
        {"String", K::Type},
        {"f", K::Function},
        {"return", K::Keyword},
        {"null", K::Literal}}},
  };
  for (const Case& c : cases) {
    // The code is part of the trace because the language alone wouldn't show which snippet failed.
    SCOPED_TRACE(std::string(c.language) + ": " + std::string(c.code));
    EXPECT_EQ(Pieces(c.code, c.language), c.want);
  }
}

// An ordinary C string ends at its line, so the y after the break stays uncoloured. Block
// comments, Python's triple quotes and Rust's raw strings run on to the end of the code.
TEST(Highlight, UnterminatedFormsStopAtTheirLineOrTheEnd) {
  struct Case {
    std::string_view language;
    std::string_view code;
    std::vector<Piece> want;
  };
  // In the Rust row one # follows the quote where two opened the string, so it isn't closed and "
  // b" still belongs to it.
  const Case cases[] = {
      {"c", "x = \"open\ny", {{"=", K::Operator}, {"\"open", K::String}}},
      {"c", "/* never closed\nint", {{"/* never closed\nint", K::Comment}}},
      {"python", "'''open", {{"'''open", K::String}}},
      {"rust", "r##\"a\"# b", {{"r##\"a\"# b", K::String}}},
      {"html", "<a href=\"x", {{"<a", K::Tag}, {"href", K::Attribute}, {"=", K::Plain}, {"\"x", K::String}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<Piece> want;
    for (const Piece& p : c.want) {
      // A Plain entry, like the = of the HTML row, only shows the reader text that stays
      // uncoloured. Tokenize gives no token for it, so it has to go before the comparison.
      if (p.kind != K::Plain) want.push_back(p);
    }
    EXPECT_EQ(Pieces(c.code, c.language), want);
  }
}

// Case doesn't matter, only the first word of the info string counts, as in rust title="x", and
// the form {.python} is accepted as well. An unknown or blank info string gives a null pointer.
TEST(Highlight, FindsLanguagesByNameAndAlias) {
  struct Case {
    std::string_view info;
    std::string_view name;  // empty: unknown
  };
  const Case cases[] = {
      {"js", "javascript"},
      {"JSX", "javascript"},
      {"tsx", "typescript"},
      {"py", "python"},
      {"sh", "bash"},
      {"zsh", "bash"},
      {"yml", "yaml"},
      {"c++", "cpp"},
      {"C#", "csharp"},
      {"ps1", "powershell"},
      {"golang", "go"},
      {"rs", "rust"},
      {"kt", "kotlin"},
      {"xml", "xml"},
      {"patch", "diff"},
      {"Dockerfile", "dockerfile"},
      {"{.python}", "python"},
      {"rust title=\"x\"", "rust"},
      {"makefile", "makefile"},
      {"brainfuck", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    const Language* lang = FindLanguage(c.info);
    if (c.name.empty()) {
      EXPECT_EQ(lang, nullptr);
    } else {
      // ASSERT, because the next line dereferences the pointer; a failure here also skips the
      // remaining rows.
      ASSERT_NE(lang, nullptr);
      EXPECT_EQ(LanguageName(*lang), c.name);
    }
  }
}

// Every language, over text full of half-finished constructs: tokens stay
// inside the code, in order, never overlapping, and are never plain.
TEST(Highlight, TokensAreOrderedDisjointAndInBounds) {
  // This list is kept by hand: a new language gets the checks below only once its name is added
  // here.
  const std::string_view names[] = {"c",          "cpp",      "csharp", "go",    "rust", "python",     "javascript",
                                    "typescript", "java",     "kotlin", "swift", "bash", "powershell", "json",
                                    "yaml",       "toml",     "sql",    "diff",  "html", "xml",        "css",
                                    "dockerfile", "makefile", "lua",    "ruby",  "php"};
  // The literals join into one string that mixes openers of many languages, mostly without their
  // closers, with a three-byte UTF-8 character among them. There is no expected token list, since
  // only the ranges and kinds are checked.
  const std::string code =
      "#x \"a\\\" '\\u{41 r#\"b ${ #{ \\( @\" $\" <!-- <a b='c >\n"
      "  - k: v # c\n[s]\n/* /* */ `t ${x}` [[ ]=] 1.5e+3 0x 'x' \xE6\x97\xA5 $(a) @@ -1 +1 @@\n"
      "R\"d( )d\" f'{{ {x' L\"z\" --[[ ]] #[a] $env:P @dec\n\"\"\"";
  for (const std::string_view name : names) {
    SCOPED_TRACE(name);
    const Language* lang = FindLanguage(name);
    ASSERT_NE(lang, nullptr);
    std::uint32_t last_end = 0;
    for (const Token& token : Tokenize(code, *lang)) {
      // Empty tokens are ruled out, so each token moves at least one byte forward.
      EXPECT_LT(token.begin, token.end);
      // Equal is allowed: tokens may touch, as the parts of an interpolated string do, but not
      // overlap.
      EXPECT_GE(token.begin, last_end);
      // Together with the order of begin and end this keeps the substr call in Pieces within the
      // code.
      EXPECT_LE(token.end, code.size());
      EXPECT_NE(token.kind, K::Plain);
      // Updated even after a failed check, so each token is measured against the one just before
      // it.
      last_end = token.end;
    }
  }
}

}  // namespace
}  // namespace dovrel::markdown
