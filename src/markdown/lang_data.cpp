// Data, query, markup and build languages: JSON, YAML, TOML, SQL, diffs,
// HTML, XML, CSS, Dockerfiles and makefiles.

#include "markdown/language.hpp"

namespace dovrel::markdown {
namespace {

using SV = std::string_view;

// Holds syntax rules as constant data and does no scanning itself. Each language is one
// LanguageRules entry in kLanguages, which names the word, quote and comment lists it uses, and
// DataLanguages hands the entries out as a span. Some lists serve more than one entry, so an edit
// to kBothQuotes or kMarkupQuotes reaches each language that names it. A field that an entry
// leaves out keeps the default LanguageRules gives it.
constexpr BlockComment kMarkupComments[] = {{"<!--", "-->"}};
constexpr Quote kDoubleQuotes[] = {{.open = "\"", .close = "\""}};
// Shared by yaml, css, dockerfile and makefile. The double-quoted form keeps the default escapes,
// while in the single-quoted form a backslash is plain text: 'C:\' ends at the second apostrophe
// instead of running on past it.
constexpr Quote kBothQuotes[] = {
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .escapes = Escapes::None},
};
// Attribute values have no backslash escapes and may run over line ends, so both forms turn
// escapes off and set multiline.
constexpr Quote kMarkupQuotes[] = {
    {.open = "\"", .close = "\"", .escapes = Escapes::None, .multiline = true},
    {.open = "'", .close = "'", .escapes = Escapes::None, .multiline = true},
};

constexpr SV kJsonLiterals[] = {"true", "false", "null"};
// These names share the json entry, which is why it accepts slash comments although strict JSON
// has none: jsonc and json5 allow them.
constexpr SV kJsonAliases[] = {"jsonc", "json5", "jsonl", "ndjson", "geojson", "webmanifest"};

// The yaml entry does not set case_insensitive, so each accepted spelling is listed: True and TRUE
// are here, but Yes and ON are not.
constexpr SV kYamlLiterals[] = {"true", "false", "null", "yes",  "no",    "on",  "off",
                                "True", "False", "Null", "TRUE", "FALSE", "NULL"};
constexpr SV kYamlAliases[] = {"yml"};

// The triple forms stand before the single ones because they share a first character. If the
// single form were tried first, """a""" would be split into an empty string, then "a", then
// another empty string.
constexpr Quote kTomlQuotes[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .multiline = true},
    {.open = "'''", .close = "'''", .escapes = Escapes::None, .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .escapes = Escapes::None},
};
constexpr SV kTomlLiterals[] = {"true", "false", "inf", "nan"};
// TOML itself has only the # comment; the semicolon is for ini and the other configuration formats
// that kTomlAliases sends to the same entry.
constexpr SV kTomlComments[] = {"#", ";"};
constexpr SV kTomlAliases[] = {"ini", "cfg", "conf", "editorconfig", "properties"};

// A quote inside a string is written twice, so 'it''s' is one string: the second and third
// apostrophes stand for one character and the fourth closes it. Double quotes are left out because
// standard SQL uses them for identifiers.
constexpr Quote kSqlQuotes[] = {
    {.open = "'", .close = "'", .escapes = Escapes::Doubled, .multiline = true},
};
constexpr SV kSqlComments[] = {"--"};
// Kept in lower case, as the sql entry sets case_insensitive and SELECT must match select. The
// last two words break the alphabetical order, so the list cannot be binary searched.
constexpr SV kSqlKeywords[] = {
    "add",        "all",       "alter",  "and",      "any",    "as",         "asc",    "begin",     "between",
    "by",         "case",      "check",  "column",   "commit", "constraint", "create", "cross",     "database",
    "default",    "delete",    "desc",   "distinct", "drop",   "else",       "end",    "exists",    "explain",
    "foreign",    "from",      "full",   "group",    "having", "if",         "in",     "index",     "inner",
    "insert",     "intersect", "into",   "is",       "join",   "key",        "left",   "like",      "limit",
    "not",        "offset",    "on",     "or",       "order",  "outer",      "over",   "partition", "primary",
    "references", "returning", "right",  "rollback", "select", "set",        "table",  "then",      "transaction",
    "trigger",    "union",     "unique", "update",   "using",  "values",     "view",   "when",      "where",
    "with",       "recursive",
};
constexpr SV kSqlTypes[] = {
    "bigint",   "binary", "blob",    "boolean",   "char",        "date",  "datetime", "decimal", "double",
    "float",    "int",    "integer", "interval",  "json",        "jsonb", "numeric",  "real",    "serial",
    "smallint", "text",   "time",    "timestamp", "timestamptz", "uuid",  "varchar",  "bytea",
};
constexpr SV kSqlLiterals[] = {"null", "true", "false", "current_date", "current_timestamp"};
constexpr SV kSqlAliases[] = {"mysql",   "postgres", "postgresql", "psql",  "pgsql",  "sqlite",
                              "sqlite3", "plsql",    "tsql",       "mssql", "mariadb"};

constexpr SV kDiffAliases[] = {"patch", "udiff", "diff-u"};

constexpr SV kHtmlAliases[] = {"htm", "xhtml", "vue", "svelte", "html5"};
constexpr SV kXmlAliases[] = {"svg", "xsd", "xsl", "xslt", "plist", "rss", "atom", "wsdl", "csproj", "xaml"};

// Words are listed without punctuation: important stands for the word in !important, and the mark
// is not part of the entry.
constexpr SV kCssKeywords[] = {"important", "inherit", "initial", "unset", "auto", "none", "and", "not", "only"};
constexpr SV kCssAliases[] = {"scss", "less", "sass", "pcss"};

constexpr SV kDockerKeywords[] = {
    "from",   "run",  "cmd",     "label", "maintainer", "expose",     "env",         "add",   "copy", "entrypoint",
    "volume", "user", "workdir", "arg",   "onbuild",    "stopsignal", "healthcheck", "shell", "as",
};
constexpr SV kDockerAliases[] = {"docker", "containerfile"};

constexpr SV kMakeKeywords[] = {
    "ifeq",   "ifneq", "ifdef",  "ifndef",   "else",     "endif",   "include",
    "define", "endef", "export", "unexport", "override", "private", "vpath",
};
// filter-out can match as one word only because the makefile entry puts the hyphen in ident_extra;
// without it the text would split at the hyphen.
constexpr SV kMakeBuiltins[] = {
    "subst",   "patsubst", "strip",  "findstring", "filter",    "filter-out", "sort", "word",     "words",   "wildcard",
    "dir",     "notdir",   "suffix", "basename",   "addsuffix", "addprefix",  "join", "realpath", "abspath", "shell",
    "foreach", "call",     "eval",   "origin",     "error",     "warning",    "info", "if",       "or",      "and",
};
constexpr SV kMakeAliases[] = {"make", "mk", "mak", "gnumakefile", "bsdmake"};

// Designated initializers must follow the order in which LanguageRules declares its fields, or the
// table does not compile. The flag comment_after_space is for languages where a # inside a word is
// ordinary text, as in the YAML value a#b. The css entry has its own key rule because a colon also
// occurs in selectors such as a:hover.
constexpr LanguageRules kLanguages[] = {
    {.name = "json",
     .aliases = kJsonAliases,
     .line_comments = kSlashComments,
     .block_comments = kSlashStar,
     .quotes = kDoubleQuotes,
     .literals = kJsonLiterals,
     .calls = false,
     .keys = KeyRule::Colon},
    {.name = "yaml",
     .aliases = kYamlAliases,
     .line_comments = kHashComments,
     .comment_after_space = true,
     .quotes = kBothQuotes,
     .literals = kYamlLiterals,
     .calls = false,
     .keys = KeyRule::LineColon,
     .ident_extra = "-"},
    {.name = "toml",
     .aliases = kTomlAliases,
     .line_comments = kTomlComments,
     .comment_after_space = true,
     .quotes = kTomlQuotes,
     .literals = kTomlLiterals,
     .calls = false,
     .section_headers = true,
     .keys = KeyRule::Equals,
     .ident_extra = "-"},
    {.name = "sql",
     .aliases = kSqlAliases,
     .line_comments = kSqlComments,
     .block_comments = kSlashStar,
     .quotes = kSqlQuotes,
     .keywords = kSqlKeywords,
     .types = kSqlTypes,
     .literals = kSqlLiterals,
     .case_insensitive = true},
    {.name = "diff", .aliases = kDiffAliases, .mode = LexMode::Diff},
    {.name = "html",
     .aliases = kHtmlAliases,
     .mode = LexMode::Markup,
     .block_comments = kMarkupComments,
     .quotes = kMarkupQuotes},
    {.name = "xml",
     .aliases = kXmlAliases,
     .mode = LexMode::Markup,
     .block_comments = kMarkupComments,
     .quotes = kMarkupQuotes},
    {.name = "css",
     .aliases = kCssAliases,
     .block_comments = kSlashStar,
     .quotes = kBothQuotes,
     .keywords = kCssKeywords,
     .selectors = true,
     .annotation_sigil = '@',
     .keys = KeyRule::BraceColon,
     .ident_extra = "-"},
    {.name = "dockerfile",
     .aliases = kDockerAliases,
     .line_comments = kHashComments,
     .comment_after_space = true,
     .quotes = kBothQuotes,
     .keywords = kDockerKeywords,
     .case_insensitive = true,
     .calls = false,
     .variables = VariableRule::Shell,
     .ident_extra = "-"},
    {.name = "makefile",
     .aliases = kMakeAliases,
     .line_comments = kHashComments,
     .comment_after_space = true,
     .quotes = kBothQuotes,
     .keywords = kMakeKeywords,
     .builtins = kMakeBuiltins,
     .calls = false,
     .variables = VariableRule::Make,
     .keys = KeyRule::LineColon,
     .ident_extra = "-"},
};

}  // namespace

// The span covers an array with static storage, so it stays valid for the whole run and the caller
// frees nothing. Its length comes from the array, so a new entry needs no count changed.
std::span<const LanguageRules> DataLanguages() { return kLanguages; }

}  // namespace dovrel::markdown
