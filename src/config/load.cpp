#include <algorithm>

#include "config/internal.hpp"

namespace dovrel::config {

namespace {

// Unknown modes rank lowest: `Validate` names them, whoever set them.
int ModeRank(std::string_view mode) {
  auto it = std::ranges::find(kModes, mode);
  return it == kModes.end() ? -1 : static_cast<int>(it - kModes.begin());
}

bool NeedsTrust(const Field& f, const Config& user_env, const Config& project_env) {
  const std::string mine = FieldText(f, user_env), theirs = FieldText(f, project_env);
  if (f.guard == Guard::kNone || mine == theirs) return false;
  return f.guard != Guard::kLooser || ModeRank(theirs) > ModeRank(mine);
}

struct Waiting {
  const Field* field;
  Held held;
};

// The guarded settings whose effective value (after the environment) the
// project file changes in a way that needs the user's yes.
std::vector<Waiting> WaitingForTrust(const Config& user, const Config& project) {
  Config user_env = user, project_env = project;
  ApplyEnv(user_env);
  ApplyEnv(project_env);
  std::vector<Waiting> waiting;
  for (const Field& f : Fields()) {
    if (NeedsTrust(f, user_env, project_env)) {
      waiting.push_back({&f, {DottedKey(f), FieldText(f, project), f.guard == Guard::kRedirect}});
    }
  }
  return waiting;
}

}  // namespace

Loaded Load(std::string_view cwd, ProjectTrust trust) {
  Loaded out{Default(), std::nullopt, {}, false, std::nullopt};
  auto user = UserPath();
  if (!user) {
    out.err = user.error();
    return out;
  }
  if (auto r = EnsureFile(*user); !r) {
    // A read-only or full home still runs, on the defaults; saving a
    // setting will fail and say so.
    out.unsaved = Error::Wrap("init config", r.error());
  }
  if (auto r = out.unsaved ? Result<>{} : MergeFile(out.cfg, *user); !r) {
    out.err = Error::Wrap("parse " + *user, r.error());
    return out;
  }
  // The project overrides the user key by key, except the guarded keys,
  // which need the user's yes for this folder.
  const Config user_cfg = out.cfg;
  const std::string project = ProjectPath(cwd);
  if (auto r = MergeFile(out.cfg, project); !r) {
    out.err = Error::Wrap("parse " + project, r.error());
    return out;
  }
  const std::vector<Waiting> waiting = WaitingForTrust(user_cfg, out.cfg);
  for (const Waiting& w : waiting) out.held.push_back(w.held);
  if (!out.held.empty() && trust == ProjectTrust::Recorded) {
    std::optional<bool> answer = RecordedTrust(cwd, out.held);
    if (answer == true) {
      out.held.clear();
    } else {
      out.declined = answer.has_value();
      for (const Waiting& w : waiting) CopyField(*w.field, out.cfg, user_cfg);
    }
  } else {
    out.held.clear();
  }
  ApplyEnv(out.cfg);
  if (auto r = Validate(out.cfg); !r) out.err = r.error();
  return out;
}

}  // namespace dovrel::config
