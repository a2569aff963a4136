// Scripting languages: Python, JavaScript, TypeScript, Ruby, PHP, Lua, the
// POSIX shells and PowerShell.

#include "markdown/language.hpp"

namespace dovrel::markdown {
namespace {

using SV = std::string_view;

// Holds the syntax rules of scripting languages as constant lists, tied together by one
// LanguageRules entry for each language and handed out by ScriptLanguages. The lists give words
// their roles, and a word may stand in more than one: the words in the definer lists are also
// keywords of their language. Where lists overlap or delimiters share a prefix, the result depends
// on which is tried first, so order matters both in the quote lists and in the code that reads
// them. The typescript entry borrows several JavaScript lists, so a change to those affects both
// languages.
constexpr Quote kPythonQuotes[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .multiline = true},
    {.open = "'''", .close = "'''", .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};
// self and cls are ordinary names in Python, and match and case are keywords only in certain
// positions, but a word list cannot see position, so all four count as keywords wherever they
// match.
constexpr SV kPythonKeywords[] = {
    "and",    "as",    "assert", "async",  "await",   "break", "class",    "continue", "def",
    "del",    "elif",  "else",   "except", "finally", "for",   "from",     "global",   "if",
    "import", "in",    "is",     "lambda", "match",   "case",  "nonlocal", "not",      "or",
    "pass",   "raise", "return", "try",    "while",   "with",  "yield",    "self",     "cls",
};
// These built-in types are written in lower case, so a test for a capital first letter cannot find
// them; they have to be listed beside capitalized_types.
constexpr SV kPythonTypes[] = {
    "bool", "bytes", "bytearray", "complex", "dict", "float", "frozenset",
    "int",  "list",  "object",    "set",     "str",  "tuple", "type",
};
// All of these begin with a capital, and the python entry sets capitalized_types. They must be
// looked up before that test is applied, or True and None would pass for type names.
constexpr SV kPythonLiterals[] = {"True", "False", "None", "NotImplemented", "Ellipsis"};
constexpr SV kPythonBuiltins[] = {
    "print",   "len",      "range", "enumerate", "zip",   "map",   "filter", "open", "isinstance", "super",
    "sorted",  "reversed", "min",   "max",       "sum",   "any",   "all",    "repr", "getattr",    "setattr",
    "hasattr", "iter",     "next",  "abs",       "round", "input", "format", "vars", "id",
};
// The word def is also in kPythonKeywords. This second list marks it as introducing a function
// name, so in def load(x) the word load can be told apart from an ordinary call.
constexpr SV kPythonDefiners[] = {"def"};
constexpr SV kPythonTypeDefiners[] = {"class"};
constexpr SV kPythonAliases[] = {"py", "python3", "py3", "gyp", "pyi", "sage"};

// Only the backtick form may span lines and hold ${...} parts; the other two set neither. Both
// javascript and typescript use this list.
constexpr Quote kJsQuotes[] = {
    {.open = "`", .close = "`", .interpolation = Interpolation::DollarBrace, .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};
constexpr SV kJsKeywords[] = {
    "async",    "await",  "break",  "case",   "catch",  "class",      "const",   "continue", "debugger",
    "default",  "delete", "do",     "else",   "export", "extends",    "finally", "for",      "from",
    "function", "get",    "if",     "import", "in",     "instanceof", "let",     "new",      "of",
    "return",   "set",    "static", "super",  "switch", "this",       "throw",   "try",      "typeof",
    "var",      "void",   "while",  "with",   "yield",
};
constexpr SV kJsLiterals[] = {"true", "false", "null", "undefined", "NaN", "Infinity"};
constexpr SV kJsBuiltins[] = {"console", "require", "module", "exports", "window", "document"};
constexpr SV kJsDefiners[] = {"function"};
// Including extends means that the name after it is covered as well: in class A extends B, both A
// and B follow a word from this list.
constexpr SV kJsTypeDefiners[] = {"class", "extends"};
constexpr SV kJsAliases[] = {"js", "jsx", "mjs", "cjs", "node", "nodejs", "es6", "ecmascript"};

// A separate full list, not an addition to kJsKeywords, so a keyword common to both languages has
// to be edited in both places. The word module is here and also in kJsBuiltins, which the
// typescript entry uses too, so the lookup order decides its role.
constexpr SV kTsKeywords[] = {
    "abstract",  "as",          "asserts",  "async",      "await",     "break",    "case",     "catch",  "class",
    "const",     "constructor", "continue", "declare",    "default",   "delete",   "do",       "else",   "enum",
    "export",    "extends",     "finally",  "for",        "from",      "function", "get",      "if",     "implements",
    "import",    "in",          "infer",    "instanceof", "interface", "is",       "keyof",    "let",    "module",
    "namespace", "new",         "of",       "private",    "protected", "public",   "readonly", "return", "satisfies",
    "set",       "static",      "super",    "switch",     "this",      "throw",    "try",      "type",   "typeof",
    "var",       "void",        "while",    "yield",
};
constexpr SV kTsTypes[] = {
    "any", "bigint", "boolean", "never", "number", "object", "string", "symbol", "unknown",
};
constexpr SV kTsTypeDefiners[] = {"class", "interface", "type", "enum", "extends", "implements"};
constexpr SV kTsAliases[] = {"ts", "tsx", "mts", "cts"};

// Double quotes and backticks take #{...} parts, while in single quotes that text is literal. The
// two quote forms may span lines; the backtick form does not set multiline.
constexpr Quote kRubyQuotes[] = {
    {.open = "\"", .close = "\"", .interpolation = Interpolation::HashBrace, .multiline = true},
    {.open = "'", .close = "'", .multiline = true},
    {.open = "`", .close = "`", .interpolation = Interpolation::HashBrace},
};
// Beside the reserved words this holds methods that read like keywords, such as require,
// attr_reader and raise. The entry defined? can match whole only because the ruby entry adds ? and
// ! to the identifier characters.
constexpr SV kRubyKeywords[] = {
    "BEGIN",
    "END",
    "alias",
    "and",
    "begin",
    "break",
    "case",
    "class",
    "def",
    "defined?",
    "do",
    "else",
    "elsif",
    "end",
    "ensure",
    "for",
    "if",
    "in",
    "module",
    "next",
    "not",
    "or",
    "redo",
    "rescue",
    "retry",
    "return",
    "self",
    "super",
    "then",
    "undef",
    "unless",
    "until",
    "when",
    "while",
    "yield",
    "require",
    "require_relative",
    "include",
    "extend",
    "attr_reader",
    "attr_writer",
    "attr_accessor",
    "private",
    "protected",
    "public",
    "raise",
    "lambda",
    "proc",
};
constexpr SV kRubyLiterals[] = {"true", "false", "nil", "__FILE__", "__LINE__"};
constexpr SV kRubyBuiltins[] = {"puts", "print", "p", "pp", "format", "sprintf", "gets"};
constexpr SV kRubyDefiners[] = {"def"};
constexpr SV kRubyTypeDefiners[] = {"class", "module"};
constexpr SV kRubyAliases[] = {"rb", "gemspec", "rake", "jruby"};

// Variables are expanded only in double quotes: "$n items" contains a variable, while '$n items'
// is plain text. Both forms may run over line ends.
constexpr Quote kPhpQuotes[] = {
    {.open = "\"", .close = "\"", .interpolation = Interpolation::Dollar, .multiline = true},
    {.open = "'", .close = "'", .multiline = true},
};
constexpr SV kPhpComments[] = {"//", "#"};
// The last word, php, is not a reserved word; it matches the name in an opening <?php tag.
constexpr SV kPhpKeywords[] = {
    "abstract",  "and",        "as",         "break",      "case",         "catch",      "class",     "clone",
    "const",     "continue",   "declare",    "default",    "do",           "echo",       "else",      "elseif",
    "empty",     "enddeclare", "endfor",     "endforeach", "endif",        "endswitch",  "endwhile",  "enum",
    "extends",   "final",      "finally",    "fn",         "for",          "foreach",    "function",  "global",
    "goto",      "if",         "implements", "include",    "include_once", "instanceof", "insteadof", "interface",
    "isset",     "list",       "match",      "namespace",  "new",          "or",         "print",     "private",
    "protected", "public",     "readonly",   "require",    "require_once", "return",     "static",    "switch",
    "throw",     "trait",      "try",        "unset",      "use",          "var",        "while",     "xor",
    "yield",     "php",
};
constexpr SV kPhpTypes[] = {
    "array",  "bool",   "callable", "float", "int",  "iterable", "mixed",
    "object", "string", "void",     "never", "self", "parent",
};
// Both spellings are listed because the php entry leaves case_insensitive unset; a mixed form such
// as True is not in the list.
constexpr SV kPhpLiterals[] = {"true", "false", "null", "TRUE", "FALSE", "NULL"};
constexpr SV kPhpDefiners[] = {"function", "fn"};
constexpr SV kPhpTypeDefiners[] = {"class", "interface", "trait", "enum", "extends", "implements"};
constexpr SV kPhpAliases[] = {"php3", "php4", "php5", "php7", "php8", "phtml"};

// A long string has no fixed delimiter: [[ closes with ]], and [==[ closes with ]==], the number
// of equals signs being the same on both sides. The entry therefore gives only the outer brackets,
// and LuaLong marks it for separate treatment. The first bracket alone does not prove a string,
// since t[1] has one too.
constexpr Quote kLuaQuotes[] = {
    {.open = "[", .close = "]", .escapes = Escapes::None, .multiline = true, .form = QuoteForm::LuaLong},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};
constexpr SV kLuaComments[] = {"--"};
// Both openers begin with the line comment mark --, so they must be tried before it, or a block
// would end at its first line break. The closer has to match its own opener: a ]] inside a --[==[
// block does not end it.
constexpr BlockComment kLuaBlockComments[] = {{"--[[", "]]"}, {"--[==[", "]==]"}};
constexpr SV kLuaKeywords[] = {
    "and", "break", "do",  "else", "elseif", "end",    "for",  "function", "goto",  "if",
    "in",  "local", "not", "or",   "repeat", "return", "then", "until",    "while",
};
constexpr SV kLuaLiterals[] = {"true", "false", "nil"};
constexpr SV kLuaBuiltins[] = {
    "print",  "pairs",  "ipairs",       "require",      "type",   "tostring", "tonumber", "pcall", "error",
    "assert", "select", "setmetatable", "getmetatable", "string", "table",    "math",     "os",    "io",
};
constexpr SV kLuaDefiners[] = {"function"};
constexpr SV kLuaAliases[] = {"luau"};

// The $' form allows backslash escapes while the plain single-quoted form has none, so $'a\'b' is
// one string but 'a\' already ends at its second apostrophe. As $' begins with a dollar sign, it
// has to be recognised before the dollar is taken as the start of a variable.
constexpr Quote kShellQuotes[] = {
    {.open = "$'", .close = "'", .multiline = true},
    {.open = "\"", .close = "\"", .interpolation = Interpolation::Dollar, .multiline = true},
    {.open = "'", .close = "'", .escapes = Escapes::None, .multiline = true},
    {.open = "`", .close = "`", .multiline = true},
};
constexpr SV kShellKeywords[] = {
    "if",       "then",    "else",     "elif",   "fi",   "for",    "while", "until",    "do",     "done",   "case",
    "esac",     "in",      "function", "select", "time", "return", "break", "continue", "local",  "export", "declare",
    "readonly", "typeset", "unset",    "shift",  "exit", "trap",   "eval",  "exec",     "source", "alias",  "set",
};
constexpr SV kShellLiterals[] = {"true", "false"};
// Mixes true shell builtins with common external programs such as git and curl. The word exit is
// also in kShellKeywords, so its role depends on which list is consulted first. The entry apt-get
// relies on the hyphen in the bash entry's ident_extra.
constexpr SV kShellBuiltins[] = {
    "echo",  "printf", "cd",   "pwd",   "read",  "test",    "exit", "sudo", "ls",     "cat",   "grep",
    "sed",   "awk",    "find", "xargs", "mkdir", "rm",      "cp",   "mv",   "chmod",  "chown", "curl",
    "wget",  "git",    "make", "cmake", "apt",   "apt-get", "npm",  "pip",  "docker", "kill",  "tar",
    "touch", "ln",     "head", "tail",  "sort",  "uniq",    "wc",   "tee",  "env",    "which",
};
constexpr SV kShellDefiners[] = {"function"};
// Session names such as console and terminal lead to the same rules as scripts, so commands in a
// transcript are matched against the same word lists.
constexpr SV kShellAliases[] = {"sh",      "zsh",      "shell",         "ksh",          "shellscript",
                                "console", "terminal", "shell-session", "bash-session", "fish"};

// The here-string openers @" and @' come before the plain quotes and close only with "@ and '@, so
// a lone quote mark inside does not end them. The escape character is the backtick, not the
// backslash: "C:\" is a complete string. In plain single quotes a quote is doubled, as in 'it''s',
// while the here-string form needs no escape at all.
constexpr Quote kPsQuotes[] = {
    {.open = "@\"",
     .close = "\"@",
     .escapes = Escapes::Backtick,
     .interpolation = Interpolation::Dollar,
     .multiline = true},
    {.open = "@'", .close = "'@", .escapes = Escapes::None, .multiline = true},
    {.open = "\"",
     .close = "\"",
     .escapes = Escapes::Backtick,
     .interpolation = Interpolation::Dollar,
     .multiline = true},
    {.open = "'", .close = "'", .escapes = Escapes::Doubled, .multiline = true},
};
// The opener contains the line comment mark # as its second character. It must be recognised at
// the <, because a reader that stepped past it would start a line comment at # and leave the
// following lines outside the comment.
constexpr BlockComment kPsBlockComments[] = {{"<#", "#>"}};
// Comparison and logical operators are listed without their leading dash, so -eq appears as eq.
// Entries are lower case because the powershell entry sets case_insensitive, which lets ForEach
// match foreach.
constexpr SV kPsKeywords[] = {
    "begin",    "break",       "catch",  "class",  "continue", "data", "do",      "dynamicparam", "else",  "elseif",
    "end",      "enum",        "exit",   "filter", "finally",  "for",  "foreach", "function",     "if",    "in",
    "param",    "process",     "return", "switch", "throw",    "trap", "try",     "until",        "using", "while",
    "eq",       "ne",          "gt",     "ge",     "lt",       "le",   "like",    "notlike",      "match", "notmatch",
    "contains", "notcontains", "and",    "or",     "not",      "xor",  "is",      "isnot",        "as",    "replace",
};
// The word switch is also in kPsKeywords, since it names both a statement and a parameter type;
// the lookup order settles which role it gets.
constexpr SV kPsTypes[] = {
    "string",         "int",      "long",   "bool", "double", "array", "hashtable",   "object",
    "pscustomobject", "datetime", "switch", "void", "byte",   "char",  "scriptblock", "xml",
};
// The dollar sign is part of each entry, so the text to compare must include it. These also look
// like variables, and have to be checked as literals first to be told apart from a name such as
// $total.
constexpr SV kPsLiterals[] = {"$true", "$false", "$null"};
constexpr SV kPsDefiners[] = {"function", "filter"};
constexpr SV kPsAliases[] = {"ps1", "pwsh", "ps", "psm1", "psd1", "posh"};

// Fields must keep the order in which LanguageRules declares them. For python, quote_prefixes
// lists each letter in both cases, whereas raw_prefix and interpolation_prefix hold one lower-case
// letter, so R and F count only if case is folded. The bash entry sets comment_after_space because
// # also occurs inside words and expansions, as in ${name#prefix}, where it starts no comment.
constexpr LanguageRules kLanguages[] = {
    {.name = "python",
     .aliases = kPythonAliases,
     .line_comments = kHashComments,
     .quotes = kPythonQuotes,
     .quote_prefixes = "rRbBuUfF",
     .raw_prefix = 'r',
     .interpolation_prefix = 'f',
     .keywords = kPythonKeywords,
     .types = kPythonTypes,
     .literals = kPythonLiterals,
     .builtins = kPythonBuiltins,
     .definers = kPythonDefiners,
     .type_definers = kPythonTypeDefiners,
     .capitalized_types = true,
     .annotation_sigil = '@'},
    {.name = "javascript",
     .aliases = kJsAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kJsQuotes,
     .keywords = kJsKeywords,
     .literals = kJsLiterals,
     .builtins = kJsBuiltins,
     .definers = kJsDefiners,
     .type_definers = kJsTypeDefiners,
     .capitalized_types = true,
     .annotation_sigil = '@',
     .ident_extra = "$"},
    {.name = "typescript",
     .aliases = kTsAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kJsQuotes,
     .keywords = kTsKeywords,
     .types = kTsTypes,
     .literals = kJsLiterals,
     .builtins = kJsBuiltins,
     .definers = kJsDefiners,
     .type_definers = kTsTypeDefiners,
     .capitalized_types = true,
     .annotation_sigil = '@',
     .ident_extra = "$"},
    {.name = "ruby",
     .aliases = kRubyAliases,
     .line_comments = kHashComments,
     .quotes = kRubyQuotes,
     .keywords = kRubyKeywords,
     .literals = kRubyLiterals,
     .builtins = kRubyBuiltins,
     .definers = kRubyDefiners,
     .type_definers = kRubyTypeDefiners,
     .capitalized_types = true,
     .symbols = true,
     .variables = VariableRule::Ruby,
     .ident_extra = "?!"},
    {.name = "php",
     .aliases = kPhpAliases,
     .line_comments = kPhpComments,
     .block_comments = kSlashStar,
     .quotes = kPhpQuotes,
     .keywords = kPhpKeywords,
     .types = kPhpTypes,
     .literals = kPhpLiterals,
     .definers = kPhpDefiners,
     .type_definers = kPhpTypeDefiners,
     .capitalized_types = true,
     .variables = VariableRule::Dollar},
    {.name = "lua",
     .aliases = kLuaAliases,
     .line_comments = kLuaComments,
     .block_comments = kLuaBlockComments,
     .quotes = kLuaQuotes,
     .keywords = kLuaKeywords,
     .literals = kLuaLiterals,
     .builtins = kLuaBuiltins,
     .definers = kLuaDefiners},
    {.name = "bash",
     .aliases = kShellAliases,
     .line_comments = kHashComments,
     .comment_after_space = true,
     .quotes = kShellQuotes,
     .keywords = kShellKeywords,
     .literals = kShellLiterals,
     .builtins = kShellBuiltins,
     .definers = kShellDefiners,
     .calls = false,
     .variables = VariableRule::Shell,
     .ident_extra = "-"},
    {.name = "powershell",
     .aliases = kPsAliases,
     .line_comments = kHashComments,
     .block_comments = kPsBlockComments,
     .quotes = kPsQuotes,
     .keywords = kPsKeywords,
     .types = kPsTypes,
     .literals = kPsLiterals,
     .definers = kPsDefiners,
     .case_insensitive = true,
     .dashed_commands = true,
     .variables = VariableRule::PowerShell,
     .ident_extra = "-"},
};

}  // namespace

// Gives access to a table that is otherwise private to this translation unit, which is why the
// name kLanguages can be used again elsewhere without a clash. The view points at constant static
// data: nothing is copied, and the entries cannot be changed through it.
std::span<const LanguageRules> ScriptLanguages() { return kLanguages; }

}  // namespace dovrel::markdown
