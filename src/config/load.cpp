#include "config/internal.hpp"

namespace dovrel::config {

Loaded Load(std::string_view cwd) {
  Loaded out{Default(), std::nullopt};
  auto user = UserPath();
  if (!user) {
    out.err = user.error();
    return out;
  }
  if (auto r = EnsureFile(*user); !r) {
    out.err = Error::Wrap("init config", r.error());
    return out;
  }
  // Later files win: the project overrides the user key by key.
  for (const std::string& path : {*user, ProjectPath(cwd)}) {
    if (auto r = MergeFile(out.cfg, path); !r) {
      out.err = Error::Wrap("parse " + path, r.error());
      return out;
    }
  }
  ApplyEnv(out.cfg);
  if (auto r = Validate(out.cfg); !r) out.err = r.error();
  return out;
}

}  // namespace dovrel::config
