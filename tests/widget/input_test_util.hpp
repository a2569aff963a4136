// Helpers for driving an Input the way the runtime does: key names in,
// value and cursor out, with "|" marking the cursor in expected texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.hpp"
#include "widget/input.hpp"

namespace dovrel::widget::testing {

/// A key as the runtime would deliver it: one character types itself,
/// anything longer is a named key ("enter", "alt+left").
inline runtime::KeyMsg Key(std::string name) {
  runtime::KeyMsg k;
  // Every name the runtime gives a non-printing key is plain ASCII and longer
  // than one character; printable keys are one character, maybe non-ASCII.
  const bool named = name.size() > 1 && static_cast<unsigned char>(name[0]) < 0x80;
  k.alt = name.starts_with("alt+");
  if (!named) k.text = name;
  k.key = std::move(name);
  return k;
}

/// A focused input holding `marked` ("ab|c": value "abc", cursor after "b").
inline Input Make(std::string_view marked, int width = 40) {
  Input in;
  in.Focus();
  in.SetWidth(width);
  const std::size_t bar = marked.find('|');
  std::string value(marked);
  if (bar != std::string_view::npos) value.erase(bar, 1);
  in.SetValue(value);
  in.SetCursor(bar == std::string_view::npos ? value.size() : bar);
  return in;
}

/// The value with "|" at the cursor.
inline std::string Marked(const Input& in) {
  std::string s = in.Value();
  s.insert(in.Cursor(), "|");
  return s;
}

inline void Press(Input& in, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) in.Update(runtime::Msg(Key(k)));
}

}  // namespace dovrel::widget::testing
