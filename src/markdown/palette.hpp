// Colours of the Markdown renderer and the code highlighter, as "#RRGGBB"
// strings. An empty string leaves the terminal's own colour. The defaults are
// a dark scheme: cool blues and violets for structure, green strings, orange
// numbers, muted grey for comments and secondary text; every colour reads on
// a dark background (4.5:1 for text, 3:1 for secondary marks). The program
// derives its palettes from the chosen theme (ui/answer_palette.hpp).
#pragma once

#include <string>

namespace dovrel::markdown {

struct Palette {
  // No colour at all: every colour below is ignored and elements are told
  // apart by bold, italic, underline and dim alone.
  bool monochrome = false;

  // Document elements.
  std::string text;  // body text; empty keeps the terminal's foreground
  std::string heading1 = "#bb9af7";
  std::string heading = "#7aa2f7";
  std::string inline_code = "#e0af68";
  std::string link = "#7dcfff";
  std::string link_url = "#737aa2";
  std::string image = "#7dcfff";
  std::string quote_bar = "#737aa2";
  std::string quote_text = "#a9b1d6";
  std::string list_marker = "#7aa2f7";
  std::string task_done = "#9ece6a";
  std::string task_open = "#737aa2";
  std::string rule = "#636c9c";
  std::string table_border = "#636c9c";
  std::string table_header = "#7aa2f7";
  std::string html = "#737aa2";
  std::string code_frame = "#636c9c";  // a code block's gutter and language label
  // The label of an alert ("> [!NOTE]"), by kind.
  std::string alert_note = "#7aa2f7";
  std::string alert_tip = "#9ece6a";
  std::string alert_important = "#bb9af7";
  std::string alert_warning = "#e0af68";
  std::string alert_caution = "#f7768e";

  // Code.
  std::string code = "#c0caf5";  // code text that no token claims
  std::string keyword = "#bb9af7";
  std::string type = "#2ac3de";
  std::string literal = "#ff9e64";  // true, false, null, nil, None …
  std::string number = "#ff9e64";
  std::string string = "#9ece6a";
  std::string escape = "#89ddff";  // escape sequences inside strings
  std::string comment = "#737aa2";
  std::string function = "#7aa2f7";
  std::string annotation = "#e0af68";  // @decorators, #[attributes]
  std::string preprocessor = "#7dcfff";
  std::string variable = "#f7768e";  // $shell, @ruby, interpolations
  std::string key = "#73daca";       // JSON / YAML / TOML keys
  std::string tag = "#f7768e";
  std::string attribute = "#e0af68";
  std::string operator_sign = "#89ddff";
  std::string diff_add = "#9ece6a";
  std::string diff_delete = "#f7768e";
  std::string diff_hunk = "#7dcfff";
  std::string diff_header = "#e0af68";
};

}  // namespace dovrel::markdown
