#include "config/internal.hpp"

namespace dovrel::config {

namespace {

// The guarded settings whose effective value (after the environment) the
// project file changes.
std::vector<Held> Redirections(const Config& user, const Config& project) {
  Config user_env = user, project_env = project;
  ApplyEnv(user_env);
  ApplyEnv(project_env);
  std::vector<Held> held;
  for (const Field& f : Fields()) {
    if (f.guarded && FieldText(f, user_env) != FieldText(f, project_env)) {
      held.push_back({DottedKey(f), FieldText(f, project)});
    }
  }
  return held;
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
  // The project overrides the user key by key, except where requests go and
  // whom they trust, which needs the user's yes for this folder.
  const Config user_cfg = out.cfg;
  const std::string project = ProjectPath(cwd);
  if (auto r = MergeFile(out.cfg, project); !r) {
    out.err = Error::Wrap("parse " + project, r.error());
    return out;
  }
  out.held = Redirections(user_cfg, out.cfg);
  if (!out.held.empty() && trust == ProjectTrust::Recorded) {
    std::optional<bool> answer = RecordedTrust(cwd, out.held);
    if (answer == true) {
      out.held.clear();
    } else {
      out.declined = answer.has_value();
      for (const Field& f : Fields()) {
        if (f.guarded) CopyField(f, out.cfg, user_cfg);
      }
    }
  } else {
    out.held.clear();
  }
  ApplyEnv(out.cfg);
  if (auto r = Validate(out.cfg); !r) out.err = r.error();
  return out;
}

}  // namespace dovrel::config
