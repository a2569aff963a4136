// Shell completion scripts, generated from the tree's description so that a
// new sub-command or flag is offered without touching this file. Each script
// finds the command as the first word that is neither a flag nor a flag's
// value (the same rule the parser follows), then offers that command's flags
// and argument values; after a value-taking flag it offers the flag's values.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>

#include "cli/commands.hpp"
#include "core/quote.hpp"

namespace dovrel::cli {

namespace {

// Every flag that takes a value, by name (long and short), with its values.
std::map<std::string, std::vector<std::string>> ValueFlags(const TreeInfo& tree) {
  // The map holds each flag name once, so a persistent flag repeated on every command yields a
  // single case arm in the scripts. If commands share a flag name, the values of the last one
  // added win.
  std::map<std::string, std::vector<std::string>> out;
  auto add = [&](const CommandInfo& c) {
    for (const auto& f : c.flags) {
      if (!f.takes_value) continue;
      if (!f.long_name.empty()) out[f.long_name] = f.values;
      if (!f.short_name.empty()) out[f.short_name] = f.values;
    }
  };
  add(tree.root);
  for (const auto& c : tree.commands) add(c);
  return out;
}

// What to offer once `cmd` is known (the root: its sub-commands first).
std::vector<std::string> Candidates(const TreeInfo& tree, const CommandInfo& cmd) {
  std::vector<std::string> out;
  // This compares addresses, not names: the root must be passed as tree.root itself, since a copy
  // would lose the sub-commands.
  if (&cmd == &tree.root) {
    for (const auto& c : tree.commands) out.push_back(c.name);
  }
  for (const auto& a : cmd.args) out.insert(out.end(), a.values.begin(), a.values.end());
  for (const auto& f : cmd.flags) {
    if (!f.long_name.empty()) out.push_back(f.long_name);
    if (!f.short_name.empty()) out.push_back(f.short_name);
  }
  return out;
}

// A text inside single quotes for bash, zsh and PowerShell ('' or '\'' inside).
std::string SingleQuoted(std::string_view text, std::string_view quote_escape) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += quote_escape;
    } else {
      out += c;
    }
  }
  return out + "'";
}
// A POSIX-style single-quoted string cannot contain a quote, so it is closed, an escaped quote is
// added and it is opened again: it's becomes 'it'\''s'.
std::string Sh(std::string_view text) { return SingleQuoted(text, "'\\''"); }
// PowerShell doubles the quote instead: it's becomes 'it''s'.
std::string Ps(std::string_view text) { return SingleQuoted(text, "''"); }
// Fish reads backslash escapes inside single quotes, so the backslash itself has to be escaped as
// well as the quote.
std::string Fish(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Collects three sets of case arms. values completes the word after a value-taking flag, skips
// steps over such a value during the search for the command, and commands sets the words to offer
// once the command is known.
std::string Bash(const TreeInfo& tree) {
  const std::string& name = tree.root.name;
  std::string values, skips, commands;
  for (const auto& [flag, vals] : ValueFlags(tree)) {
    // A flag without known values takes a path.
    values += vals.empty() ? fmt::format("        {}) COMPREPLY=( $(compgen -f -- \"$cur\") ); return 0 ;;\n", flag)
                           : fmt::format("        {}) COMPREPLY=( $(compgen -W {} -- \"$cur\") ); return 0 ;;\n", flag,
                                         Sh(fmt::format("{}", fmt::join(vals, " "))));
    // This increment adds to the loop's own: in "--theme dark config" the index goes from 1 to 3
    // and lands on config.
    skips += fmt::format("            {}) (( i++ )) ;;\n", flag);
  }
  // The empty pattern matches when the search found no command word, which means the cursor is
  // still at the root.
  commands +=
      fmt::format("        \"\") words={} ;;\n", Sh(fmt::format("{}", fmt::join(Candidates(tree, tree.root), " "))));
  for (const auto& c : tree.commands) {
    commands += fmt::format("        {}) words={} ;;\n", Sh(c.name),
                            Sh(fmt::format("{}", fmt::join(Candidates(tree, c), " "))));
  }
  // Doubled braces come out as single ones, because fmt reads a lone brace as a placeholder. The
  // skip arms must stand before "-*": case takes the first match, so behind it no value would be
  // skipped and the "dark" of "--theme dark" would pass for the command.
  return fmt::format(
      "# bash completion for {0}\n"
      "_{0}() {{\n"
      "    local cur=\"${{COMP_WORDS[COMP_CWORD]}}\" prev=\"${{COMP_WORDS[COMP_CWORD-1]}}\"\n"
      "    case \"$prev\" in\n{1}    esac\n"
      "    local cmd=\"\" i words=\"\"\n"
      "    for (( i=1; i<COMP_CWORD; i++ )); do\n"
      "        case \"${{COMP_WORDS[i]}}\" in\n{2}"
      "            -*) ;;\n"
      "            *) cmd=\"${{COMP_WORDS[i]}}\"; break ;;\n"
      "        esac\n"
      "    done\n"
      "    case \"$cmd\" in\n{3}    esac\n"
      "    COMPREPLY=( $(compgen -W \"$words\" -- \"$cur\") )\n"
      "}}\n"
      "complete -F _{0} {0}\n",
      name, values, skips, commands);
}

// Builds one _arguments spec. The description sits in square brackets, so brackets and backslashes
// within it are escaped.
std::string ZshFlag(const FlagInfo& f) {
  std::string desc;
  for (char c : f.help) {
    if (c == '[' || c == ']' || c == '\\') desc += '\\';
    desc += c;
  }
  std::string value;
  if (f.takes_value) {
    // The text after "--" labels the value, so a value-taking flag needs a long name; substr(2)
    // throws on an empty one.
    value = f.values.empty() ? fmt::format(":{}:_files", f.long_name.substr(2))
                             : fmt::format(":{}:({})", f.long_name.substr(2), fmt::join(f.values, " "));
  }
  if (f.short_name.empty()) return Sh(fmt::format("{}[{}]{}", f.long_name, desc, value));
  // For -v and --version this gives '(-v --version)'{-v,--version}'[help]'. The braces stay
  // outside the quotes so that zsh expands them into two specs, and the list in front stops one
  // from being offered after the other.
  return fmt::format("{}{{{},{}}}{}", Sh(fmt::format("({} {})", f.short_name, f.long_name)), f.short_name, f.long_name,
                     Sh(fmt::format("[{}]{}", desc, value)));
}

// Each spec starts with a backslash and a line break, so the result can directly follow
// "_arguments" and is empty for a command without flags or arguments.
std::string ZshArguments(const CommandInfo& cmd, std::string_view indent) {
  std::string out;
  for (const auto& f : cmd.flags) out += fmt::format(" \\\n{}{}", indent, ZshFlag(f));
  int n = 0;
  for (const auto& a : cmd.args) {
    // Positions count from 1, so a first argument named shell becomes '1:shell:(bash zsh)'.
    out += fmt::format(" \\\n{}{}", indent, Sh(fmt::format("{}:{}:({})", ++n, a.name, fmt::join(a.values, " "))));
  }
  return out;
}

std::string Zsh(const TreeInfo& tree) {
  const std::string& name = tree.root.name;
  std::string described, subs;
  for (const auto& c : tree.commands) {
    // _describe splits name from description at the first colon, so a command name must not
    // contain one.
    described += fmt::format("    {}\n", Sh(c.name + ":" + c.help));
    subs += fmt::format("        {})\n          _arguments{} ;;\n", c.name, ZshArguments(c, "            "));
  }
  // The "*::" spec narrows $words to what follows the root's own flags, which makes $words[1] the
  // sub-command and lets its argument positions start at 1 again. The closing test serves both
  // ways of loading: autoloaded, the function is already being called and runs at once; sourced,
  // it is registered with compdef.
  return fmt::format(
      "#compdef {0}\n\n"
      "_{0}() {{\n"
      "  local curcontext=\"$curcontext\" state line\n"
      "  local -a commands\n"
      "  commands=(\n{1}  )\n"
      "  _arguments -C{2} \\\n"
      "    '1: :->command' \\\n"
      "    '*:: :->args' && return 0\n"
      "  case $state in\n"
      "    command) _describe -t commands '{0} command' commands ;;\n"
      "    args)\n"
      "      case $words[1] in\n{3}      esac ;;\n"
      "  esac\n"
      "}}\n\n"
      "if [ \"$funcstack[1]\" = \"_{0}\" ]; then\n"
      "  _{0} \"$@\"\n"
      "else\n"
      "  compdef _{0} {0}\n"
      "fi\n",
      name, described, ZshArguments(tree.root, "    "), subs);
}

// Writes one "complete" line per flag. cmd.name goes after -c, so it must be the program's name
// even for a sub-command's flags.
std::string FishFlags(const CommandInfo& cmd, const std::string& cond) {
  std::string out;
  for (const auto& f : cmd.flags) {
    std::string line = "complete -c " + cmd.name;
    // Without a condition fish offers the flag on every command, so a persistent flag needs just
    // one line.
    if (!f.persistent) line += " -n " + cond;
    // Fish wants names without dashes: "-v" becomes "-s v" and "--theme" becomes "-l theme".
    if (!f.short_name.empty()) line += " -s " + f.short_name.substr(1);
    line += " -l " + f.long_name.substr(2);
    // -F brings file completion back for this flag, since the script switches it off for the whole
    // program with "complete -f".
    if (f.takes_value && f.values.empty()) line += " -r -F";
    if (f.takes_value && !f.values.empty()) {
      line += fmt::format(" -r -a {}", Fish(fmt::format("{}", fmt::join(f.values, " "))));
    }
    out += line + " -d " + Fish(f.help) + "\n";
  }
  return out;
}

std::string FishScript(const TreeInfo& tree) {
  const std::string& name = tree.root.name;
  std::string skips;
  for (const auto& [flag, vals] : ValueFlags(tree)) skips += " " + Fish(flag);
  // The helper succeeds when the command word before the cursor equals its argument. cmd stays
  // empty until a word is neither a flag nor a flag's value, so an empty argument tests for the
  // root.
  std::string out = fmt::format(
      "# fish completion for {0}\n"
      "function __{0}_on\n"
      "    set -l words (commandline -opc)\n"
      "    set -e words[1]\n"
      "    set -l skip 0\n"
      "    set -l cmd ''\n"
      "    for w in $words\n"
      "        if test $skip -eq 1\n"
      "            set skip 0\n"
      "        else if contains -- $w{1}\n"
      "            set skip 1\n"
      "        else if not string match -q -- '-*' $w\n"
      "            set cmd $w\n"
      "            break\n"
      "        end\n"
      "    end\n"
      "    test \"$cmd\" = \"$argv[1]\"\n"
      "end\n"
      "complete -c {0} -f\n",
      name, skips);
  // The condition is itself a quoted string, so its inner quotes are escaped: '__dovrel_on \'\''.
  std::string at_root = Fish(fmt::format("__{}_on ''", name));
  for (const auto& c : tree.commands) {
    out += fmt::format("complete -c {} -n {} -a {} -d {}\n", name, at_root, Fish(c.name), Fish(c.help));
  }
  out += FishFlags(tree.root, at_root);
  for (const auto& c : tree.commands) {
    std::string cond = Fish(fmt::format("__{}_on {}", name, c.name));
    // The copy takes the program's name for FishFlags and drops the persistent flags, which the
    // root's lines already offer everywhere.
    CommandInfo local = c;
    local.name = name;
    std::erase_if(local.flags, [](const FlagInfo& f) { return f.persistent; });
    out += FishFlags(local, cond);
    for (const auto& a : c.args) {
      out += fmt::format("complete -c {} -n {} -a {}\n", name, cond, Fish(fmt::format("{}", fmt::join(a.values, " "))));
    }
  }
  return out;
}

// Gives an array literal such as @('bash', 'zsh'), or @() for no words.
std::string PsList(const std::vector<std::string>& words) {
  std::vector<std::string> quoted;
  for (const auto& w : words) quoted.push_back(Ps(w));
  return fmt::format("@({})", fmt::join(quoted, ", "));
}

std::string PowerShell(const TreeInfo& tree) {
  const std::string& name = tree.root.name;
  std::string values, names;
  for (const auto& [flag, vals] : ValueFlags(tree)) {
    // No result at all lets PowerShell complete a path itself.
    values += vals.empty() ? fmt::format("        {} {{ return }}\n", Ps(flag))
                           : fmt::format("        {} {{ {} }}\n", Ps(flag), PsList(vals));
    // These names form $valueFlags, which the script uses to step over flag values when it looks
    // for the command.
    names += (names.empty() ? "" : ", ") + Ps(flag);
  }
  std::string commands = fmt::format("            '' {{ {} }}\n", PsList(Candidates(tree, tree.root)));
  for (const auto& c : tree.commands) {
    commands += fmt::format("            {} {{ {} }}\n", Ps(c.name), PsList(Candidates(tree, c)));
  }
  // A partly typed word is dropped from $words first, so for "--theme da" $prev is "--theme" and
  // its values are offered. $null means that $prev takes no value, and only then is the command
  // searched for. -CaseSensitive matters because a PowerShell switch otherwise ignores case and
  // would treat -a and -A alike.
  return fmt::format(
      "# powershell completion for {0}\n"
      "Register-ArgumentCompleter -Native -CommandName '{0}' -ScriptBlock {{\n"
      "    param($wordToComplete, $commandAst, $cursorPosition)\n"
      "    $words = @($commandAst.CommandElements | Select-Object -Skip 1 | ForEach-Object {{ $_.ToString() }})\n"
      "    if ($wordToComplete -ne '' -and $words.Count -gt 0) {{\n"
      "        $words = @($words | Select-Object -First ($words.Count - 1))\n"
      "    }}\n"
      "    $valueFlags = @({1})\n"
      "    $prev = if ($words.Count -gt 0) {{ $words[$words.Count - 1] }} else {{ '' }}\n"
      "    $candidates = switch -CaseSensitive ($prev) {{\n{2}"
      "        default {{ $null }}\n"
      "    }}\n"
      "    if ($null -eq $candidates) {{\n"
      "        $command = ''\n"
      "        for ($i = 0; $i -lt $words.Count; $i++) {{\n"
      "            $w = $words[$i]\n"
      "            if ($valueFlags -ccontains $w) {{ $i++; continue }}\n"
      "            if ($w.StartsWith('-')) {{ continue }}\n"
      "            $command = $w\n"
      "            break\n"
      "        }}\n"
      "        $candidates = switch -CaseSensitive ($command) {{\n{3}"
      "            default {{ @() }}\n"
      "        }}\n"
      "    }}\n"
      "    $candidates | Where-Object {{ $_ -like \"$wordToComplete*\" }} | ForEach-Object {{\n"
      "        [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
      "    }}\n"
      "}}\n",
      name, names, values, commands);
}

}  // namespace

std::vector<std::string> CompletionShells() { return {"bash", "zsh", "fish", "powershell"}; }

// The branches are not derived from CompletionShells, which only fills the error text here, so a
// new shell needs both a list entry and a branch.
Result<std::string> CompletionScript(const TreeInfo& tree, std::string_view shell) {
  if (shell == "bash") return Bash(tree);
  if (shell == "zsh") return Zsh(tree);
  if (shell == "fish") return FishScript(tree);
  if (shell == "powershell") return PowerShell(tree);
  return Fail(
      fmt::format("unsupported shell {} (available: [{}])", QuoteShort(shell), fmt::join(CompletionShells(), " ")));
}

}  // namespace dovrel::cli
