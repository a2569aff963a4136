// Compiled languages with C-like syntax: C, C++, C#, Java, Kotlin, Swift, Go
// and Rust.

#include "markdown/language.hpp"

namespace dovrel::markdown {
namespace {

using SV = std::string_view;

// `short_only` is set on the single-quote row alone, whose literals hold a character or an escape
// rather than a text. Neither row sets `multiline`, as a C literal cannot contain a raw line
// break.
constexpr Quote kCQuotes[] = {
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .short_only = true},
};
// The raw row needs a form of its own because the source chooses the delimiter: R"x(a)b)x" ends at
// )x" and not at the first ")", so a fixed `close` cannot describe it. Raw strings take no escapes
// and may span lines. The row stands before the plain one, whose quote is also part of R".
constexpr Quote kCppQuotes[] = {
    {.open = "R\"", .close = ")", .escapes = Escapes::None, .multiline = true, .form = QuoteForm::CppRaw},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .short_only = true},
};

// No word here is repeated in the type or literal list, so each has one kind; the same holds for
// the other languages below.
constexpr SV kCKeywords[] = {
    "auto",     "break",     "case",           "const",         "continue",      "default",  "do",
    "else",     "enum",      "extern",         "for",           "goto",          "if",       "inline",
    "register", "restrict",  "return",         "sizeof",        "static",        "struct",   "switch",
    "typedef",  "union",     "volatile",       "while",         "_Alignas",      "_Alignof", "_Atomic",
    "_Generic", "_Noreturn", "_Static_assert", "_Thread_local", "static_assert",
};
// Library types such as size_t and FILE are listed beside the built-in ones. The C row does not
// set `capitalized_types`, so this list is where C type names are spelled out.
constexpr SV kCTypes[] = {
    "char",    "double",  "float",   "int",      "long",      "short",    "signed",    "unsigned", "void",
    "_Bool",   "bool",    "size_t",  "ssize_t",  "ptrdiff_t", "intptr_t", "uintptr_t", "int8_t",   "int16_t",
    "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t",  "uint64_t", "FILE",      "wchar_t",
};
constexpr SV kCLiterals[] = {"NULL", "true", "false", "EOF", "stdin", "stdout", "stderr"};
// These words are in the keyword list as well: being a definer is a second property of a word, not
// another kind. The definer lists below do the same, so a new definer that is a keyword belongs in
// both.
constexpr SV kCTypeDefiners[] = {"struct", "enum", "union"};
constexpr SV kCAliases[] = {"h"};

// final, override, import and module are ordinary identifiers outside certain places in C++, which
// a list of bare words cannot express.
constexpr SV kCppKeywords[] = {
    "alignas",
    "alignof",
    "and",
    "asm",
    "auto",
    "break",
    "case",
    "catch",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "default",
    "delete",
    "do",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "final",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "operator",
    "or",
    "override",
    "private",
    "protected",
    "public",
    "reinterpret_cast",
    "requires",
    "return",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "try",
    "typedef",
    "typeid",
    "typename",
    "union",
    "using",
    "virtual",
    "volatile",
    "while",
    "import",
    "module",
};
// Library names stand without their qualifier, since an entry is a single word; "std" is an entry
// of its own for that reason. They are lower case, so `capitalized_types` on the C++ row is no
// substitute for listing them.
constexpr SV kCppTypes[] = {
    "bool",     "char",        "char8_t",    "char16_t",   "char32_t",      "double",   "float",    "int",
    "long",     "short",       "signed",     "unsigned",   "void",          "wchar_t",  "size_t",   "ptrdiff_t",
    "int8_t",   "int16_t",     "int32_t",    "int64_t",    "uint8_t",       "uint16_t", "uint32_t", "uint64_t",
    "string",   "string_view", "vector",     "map",        "unordered_map", "set",      "array",    "span",
    "optional", "expected",    "unique_ptr", "shared_ptr", "pair",          "tuple",    "function", "std",
};
constexpr SV kCppLiterals[] = {"true", "false", "nullptr", "NULL"};
constexpr SV kCppTypeDefiners[] = {"class", "struct", "enum", "union", "namespace", "concept"};
// CUDA source is written in a dialect of C++, so its names lead to the same rules.
constexpr SV kCppAliases[] = {"c++", "cc", "cxx", "hpp", "hh", "hxx", "h++", "cu", "cuda"};

// The triple quote comes ahead of the single one because both start with the same character: tried
// the other way round, the first two quotes of """ would read as an empty string. The verbatim
// form @"..." has no row here; the C# row describes it with `raw_prefix` and `raw_escapes`, as a
// quote inside it is written twice.
constexpr Quote kCsQuotes[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .escapes = Escapes::None, .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .short_only = true},
};
constexpr SV kCsKeywords[] = {
    "abstract", "as",       "async",    "await",     "base",     "break",     "case",       "catch",     "checked",
    "class",    "const",    "continue", "default",   "delegate", "do",        "else",       "enum",      "event",
    "explicit", "extern",   "finally",  "fixed",     "for",      "foreach",   "get",        "goto",      "if",
    "implicit", "in",       "init",     "interface", "internal", "is",        "lock",       "namespace", "new",
    "operator", "out",      "override", "params",    "partial",  "private",   "protected",  "public",    "readonly",
    "record",   "ref",      "return",   "sealed",    "set",      "sizeof",    "stackalloc", "static",    "struct",
    "switch",   "this",     "throw",    "try",       "typeof",   "unchecked", "unsafe",     "using",     "var",
    "virtual",  "volatile", "when",     "where",     "while",    "yield",     "with",       "required",
};
constexpr SV kCsTypes[] = {
    "bool",  "byte",   "char",  "decimal", "double", "dynamic", "float", "int",    "long", "nint",
    "nuint", "object", "sbyte", "short",   "string", "uint",    "ulong", "ushort", "void",
};
constexpr SV kCsLiterals[] = {"true", "false", "null", "value"};
constexpr SV kCsTypeDefiners[] = {"class", "struct", "interface", "enum", "record", "namespace"};
constexpr SV kCsAliases[] = {"cs", "c#", "dotnet"};

// Unlike its C# counterpart, the triple-quoted row does not set Escapes::None: Java text blocks
// process escapes, so \""" inside one does not end it.
constexpr Quote kJavaQuotes[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .short_only = true},
};
constexpr SV kJavaKeywords[] = {
    "abstract",  "assert",   "break",      "case",      "catch",        "class",     "const",   "continue",
    "default",   "do",       "else",       "enum",      "extends",      "final",     "finally", "for",
    "goto",      "if",       "implements", "import",    "instanceof",   "interface", "native",  "new",
    "package",   "permits",  "private",    "protected", "public",       "record",    "return",  "sealed",
    "static",    "strictfp", "super",      "switch",    "synchronized", "this",      "throw",   "throws",
    "transient", "try",      "var",        "volatile",  "while",        "yield",
};
// Only the primitives and void are listed. String and other classes are capitalized, and the Java
// row sets `capitalized_types`.
constexpr SV kJavaTypes[] = {"boolean", "byte", "char", "double", "float", "int", "long", "short", "void"};
constexpr SV kJavaLiterals[] = {"true", "false", "null"};
constexpr SV kJavaTypeDefiners[] = {"class", "interface", "enum", "record"};

// Both double-quoted forms set dollar interpolation, so ${...} counts in raw strings too, where a
// backslash is an ordinary character. Character literals have no interpolation.
constexpr Quote kKotlinQuotes[] = {
    {.open = "\"\"\"",
     .close = "\"\"\"",
     .escapes = Escapes::None,
     .interpolation = Interpolation::Dollar,
     .multiline = true},
    {.open = "\"", .close = "\"", .interpolation = Interpolation::Dollar},
    {.open = "'", .close = "'", .short_only = true},
};
constexpr SV kKotlinKeywords[] = {
    "abstract",    "as",        "break",  "by",        "catch",    "class",   "companion", "const",
    "constructor", "continue",  "data",   "do",        "else",     "enum",    "external",  "final",
    "finally",     "for",       "fun",    "get",       "if",       "import",  "in",        "infix",
    "init",        "inline",    "inner",  "interface", "internal", "is",      "lateinit",  "object",
    "open",        "operator",  "out",    "override",  "package",  "private", "protected", "public",
    "reified",     "return",    "sealed", "set",       "super",    "suspend", "this",      "throw",
    "try",         "typealias", "val",    "var",       "vararg",   "when",    "where",     "while",
};
constexpr SV kKotlinTypes[] = {
    "Any",     "Boolean", "Byte",   "Char", "Double", "Float", "Int", "Long",
    "Nothing", "Short",   "String", "Unit", "List",   "Map",   "Set", "Array",
};
constexpr SV kKotlinLiterals[] = {"true", "false", "null"};
// Kept apart from the type definers because the name after "fun" is a function's and the one after
// "class" a type's. Swift, Go and Rust have the same split; C, C++, C# and Java put no such word
// before a function name, and their rows leave `definers` out.
constexpr SV kKotlinDefiners[] = {"fun"};
constexpr SV kKotlinTypeDefiners[] = {"class", "interface", "object", "typealias"};
constexpr SV kKotlinAliases[] = {"kt", "kts"};

// Swift raw strings open with any number of "#" and need as many after the closing quote: #"a "b"
// c"# runs past the inner quotes. `open` gives the sign alone because the count varies. There is
// no single-quote row, as Swift has no such literal.
constexpr Quote kSwiftQuotes[] = {
    {.open = "#", .close = "\"", .escapes = Escapes::None, .multiline = true, .form = QuoteForm::HashRaw},
    {.open = "\"\"\"", .close = "\"\"\"", .interpolation = Interpolation::BackslashParen, .multiline = true},
    {.open = "\"", .close = "\"", .interpolation = Interpolation::BackslashParen},
};
// "self" and "any" are keywords here while "Self" and "Any" are types in the next list, so Swift
// words must be compared with their case.
constexpr SV kSwiftKeywords[] = {
    "actor",     "as",          "associatedtype", "async",    "await",     "break",    "case",      "catch",
    "class",     "continue",    "default",        "defer",    "deinit",    "do",       "else",      "enum",
    "extension", "fallthrough", "fileprivate",    "final",    "for",       "func",     "guard",     "if",
    "import",    "in",          "init",           "inout",    "internal",  "is",       "lazy",      "let",
    "mutating",  "open",        "operator",       "override", "private",   "protocol", "public",    "repeat",
    "rethrows",  "return",      "self",           "some",     "static",    "struct",   "subscript", "super",
    "switch",    "throw",       "throws",         "try",      "typealias", "var",      "weak",      "where",
    "while",     "any",
};
constexpr SV kSwiftTypes[] = {
    "Any",    "Bool", "Character", "Double", "Float",  "Int",    "Int8", "Int16", "Int32",      "Int64", "Self",
    "String", "UInt", "UInt8",     "UInt16", "UInt32", "UInt64", "Void", "Array", "Dictionary", "Set",   "Optional",
};
constexpr SV kSwiftLiterals[] = {"true", "false", "nil"};
constexpr SV kSwiftDefiners[] = {"func"};
constexpr SV kSwiftTypeDefiners[] = {"class", "struct", "enum", "protocol", "extension", "actor"};

// The backquoted form has no escapes, so a backslash before the closing backquote does not keep
// the string open.
constexpr Quote kGoQuotes[] = {
    {.open = "`", .close = "`", .escapes = Escapes::None, .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .short_only = true},
};
constexpr SV kGoKeywords[] = {
    "break", "case",   "chan",   "const",  "continue", "default", "defer",     "else", "fallthrough",
    "for",   "func",   "go",     "goto",   "if",       "import",  "interface", "map",  "package",
    "range", "return", "select", "struct", "switch",   "type",    "var",
};
constexpr SV kGoTypes[] = {
    "any",     "bool",  "byte",   "comparable", "complex64", "complex128", "error", "float32",
    "float64", "int",   "int8",   "int16",      "int32",     "int64",      "rune",  "string",
    "uint",    "uint8", "uint16", "uint32",     "uint64",    "uintptr",
};
constexpr SV kGoLiterals[] = {"true", "false", "nil", "iota"};
// These functions are predeclared but not reserved: a Go program may declare its own max or len.
// No other row in this table sets `builtins`.
constexpr SV kGoBuiltins[] = {
    "append", "cap", "clear", "close", "copy",  "delete",  "len",     "make",
    "max",    "min", "new",   "panic", "print", "println", "recover",
};
constexpr SV kGoDefiners[] = {"func"};
// One word is enough: in "type Point struct" the name follows "type" and comes before "struct", so
// struct and interface are plain keywords in Go.
constexpr SV kGoTypeDefiners[] = {"type"};
constexpr SV kGoAliases[] = {"golang"};

// Prefixes have rows of their own because they change the rules: r and br take hashes and no
// escapes, while b keeps the escapes. Ordinary Rust strings may span lines too, hence `multiline`
// on the rows that are not raw. A single quote also begins a lifetime such as 'a, which has no
// closing quote, so it does not always mean a literal.
constexpr Quote kRustQuotes[] = {
    {.open = "br", .close = "\"", .escapes = Escapes::None, .multiline = true, .form = QuoteForm::HashRaw},
    {.open = "r", .close = "\"", .escapes = Escapes::None, .multiline = true, .form = QuoteForm::HashRaw},
    {.open = "b\"", .close = "\"", .multiline = true},
    {.open = "b'", .close = "'", .short_only = true},
    {.open = "\"", .close = "\"", .multiline = true},
    {.open = "'", .close = "'", .short_only = true},
};
constexpr SV kRustKeywords[] = {
    "as",     "async", "await",  "break",  "const", "continue", "crate", "dyn",   "else",   "enum", "extern", "fn",
    "for",    "if",    "impl",   "in",     "let",   "loop",     "match", "mod",   "move",   "mut",  "pub",    "ref",
    "return", "self",  "static", "struct", "super", "trait",    "type",  "union", "unsafe", "use",  "where",  "while",
};
constexpr SV kRustTypes[] = {
    "bool", "char", "f32", "f64",  "i8",    "i16",  "i32",    "i64", "i128",   "isize",  "str", "u8",
    "u16",  "u32",  "u64", "u128", "usize", "Self", "String", "Vec", "Option", "Result", "Box",
};
// Some, None, Ok and Err are enum variants, not literals in Rust's grammar; being capitalized,
// they would otherwise resemble type names.
constexpr SV kRustLiterals[] = {"true", "false", "None", "Some", "Ok", "Err"};
constexpr SV kRustDefiners[] = {"fn"};
// "impl" is not among them, as it is followed by a type or trait that already exists rather than
// by a new name.
constexpr SV kRustTypeDefiners[] = {"struct", "enum", "trait", "type", "union"};
constexpr SV kRustAliases[] = {"rs"};

constexpr LanguageRules kLanguages[] = {
    {.name = "c",
     .aliases = kCAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kCQuotes,
     .quote_prefixes = "LuU8",
     .keywords = kCKeywords,
     .types = kCTypes,
     .literals = kCLiterals,
     .type_definers = kCTypeDefiners,
     .preprocessor = true},
    {.name = "cpp",
     .aliases = kCppAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kCppQuotes,
     .quote_prefixes = "LuU8",
     .keywords = kCppKeywords,
     .types = kCppTypes,
     .literals = kCppLiterals,
     .type_definers = kCppTypeDefiners,
     .capitalized_types = true,
     .preprocessor = true},
    {.name = "csharp",
     .aliases = kCsAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kCsQuotes,
     .quote_prefixes = "@$",
     .raw_prefix = '@',
     .raw_escapes = Escapes::Doubled,
     .interpolation_prefix = '$',
     .keywords = kCsKeywords,
     .types = kCsTypes,
     .literals = kCsLiterals,
     .type_definers = kCsTypeDefiners,
     .capitalized_types = true,
     .preprocessor = true},
    {.name = "java",
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kJavaQuotes,
     .keywords = kJavaKeywords,
     .types = kJavaTypes,
     .literals = kJavaLiterals,
     .type_definers = kJavaTypeDefiners,
     .capitalized_types = true,
     .annotation_sigil = '@'},
    {.name = "kotlin",
     .aliases = kKotlinAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .nested_comments = true,
     .quotes = kKotlinQuotes,
     .keywords = kKotlinKeywords,
     .types = kKotlinTypes,
     .literals = kKotlinLiterals,
     .definers = kKotlinDefiners,
     .type_definers = kKotlinTypeDefiners,
     .capitalized_types = true,
     .annotation_sigil = '@'},
    {.name = "swift",
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .nested_comments = true,
     .quotes = kSwiftQuotes,
     .keywords = kSwiftKeywords,
     .types = kSwiftTypes,
     .literals = kSwiftLiterals,
     .definers = kSwiftDefiners,
     .type_definers = kSwiftTypeDefiners,
     .capitalized_types = true,
     .preprocessor = true,
     .annotation_sigil = '@'},
    {.name = "go",
     .aliases = kGoAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kGoQuotes,
     .keywords = kGoKeywords,
     .types = kGoTypes,
     .literals = kGoLiterals,
     .builtins = kGoBuiltins,
     .definers = kGoDefiners,
     .type_definers = kGoTypeDefiners,
     .capitalized_types = true},
    {.name = "rust",
     .aliases = kRustAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .nested_comments = true,
     .quotes = kRustQuotes,
     .keywords = kRustKeywords,
     .types = kRustTypes,
     .literals = kRustLiterals,
     .definers = kRustDefiners,
     .type_definers = kRustTypeDefiners,
     .capitalized_types = true,
     .macros = true,
     .hash_attributes = true},
};

}  // namespace

// The table and the word lists its rows are built from have static storage, so the span stays
// valid for the whole run and a caller may keep a pointer to a row, as `Language::rules` does.
std::span<const LanguageRules> CFamilyLanguages() { return kLanguages; }

}  // namespace dovrel::markdown
