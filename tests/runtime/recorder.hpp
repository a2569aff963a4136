// A screen model for runtime tests: it logs every message it receives and
// answers keys and notes with commands from tables; its view is the last
// log entry (or what `view` makes of the log).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/program.hpp"

namespace dovrel::runtime::testing {

/// A message of the tests' own.
struct Note {
  std::string text;
};

/// A background command yielding Note{text}.
inline Cmd Say(std::string text) {
  return [text] { return Msg(Note{text}); };
}

class Recorder : public Model {
 public:
  std::function<Cmd()> init;
  std::map<std::string, std::function<Cmd()>> on_key;
  std::map<std::string, std::function<Cmd()>> on_note;
  std::function<std::string(const std::vector<std::string>&)> view;
  std::function<void(int width)> on_resize;
  std::vector<std::string> log;

  Cmd Init() override { return init ? init() : nullptr; }

  Cmd Update(const Msg& msg) override {
    if (auto* k = std::any_cast<KeyMsg>(&msg)) return Answer(on_key, "key ", k->key);
    if (auto* n = std::any_cast<Note>(&msg)) return Answer(on_note, "note ", n->text);
    if (auto* s = std::any_cast<WindowSizeMsg>(&msg)) {
      log.push_back("size " + std::to_string(s->width) + "x" + std::to_string(s->height));
      if (on_resize) on_resize(s->width);
    } else if (auto* p = std::any_cast<PasteMsg>(&msg)) {
      log.push_back("paste " + p->text);
    } else if (auto* f = std::any_cast<FocusMsg>(&msg)) {
      log.push_back(f->focused ? "focus in" : "focus out");
    }
    return nullptr;
  }

  std::string View() const override {
    if (view) return view(log);
    return log.empty() ? "" : log.back();
  }

 private:
  Cmd Answer(const std::map<std::string, std::function<Cmd()>>& table, const char* kind, const std::string& name) {
    log.push_back(kind + name);
    auto it = table.find(name);
    return it != table.end() ? it->second() : nullptr;
  }
};

}  // namespace dovrel::runtime::testing
