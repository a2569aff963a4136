#include "history/ids.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "history/history.hpp"
#include "history/local_time.hpp"
#include "platform/files.hpp"

namespace dovrel::history {

using namespace std::chrono;

namespace {

struct Registry {
  std::mutex mu;
  std::optional<local_seconds> last;         // newest second handed out
  std::set<std::string> fresh;               // handed out, no file written yet
  std::map<std::string, std::string> moved;  // fresh id found taken -> id used instead
};

Registry& Ids() {
  static Registry r;
  return r;
}

bool OnDisk(const std::string& folder, const std::string& id) {
  if (folder.empty()) return false;
  auto exists = platform::PathExists(SessionPath(folder, id));
  return exists && *exists;
}

// The first second from `from` on whose id is neither handed out in this
// process nor on disk. Bounded so a broken folder cannot spin forever.
local_seconds FirstFree(Registry& r, const std::string& folder, local_seconds from) {
  if (r.last && from <= *r.last) from = *r.last + seconds{1};
  for (int tries = 0; tries < 100000; ++tries, from += seconds{1}) {
    const std::string id = FormatID(from);
    if (!r.fresh.contains(id) && !OnDisk(folder, id)) break;
  }
  r.last = from;
  return from;
}

}  // namespace

std::string SessionPath(const std::string& folder, const std::string& id) {
  return platform::JoinPath(folder, id + ".json");
}

std::string NewID() {
  const auto folder = Dir();
  Registry& r = Ids();
  std::lock_guard lock(r.mu);
  const local_seconds now = ToLocal(floor<seconds>(system_clock::now())).civil;
  const std::string id = FormatID(FirstFree(r, folder ? *folder : std::string(), now));
  r.fresh.insert(id);
  return id;
}

std::string ClaimID(const std::string& folder, const std::string& id) {
  Registry& r = Ids();
  std::lock_guard lock(r.mu);
  if (auto it = r.moved.find(id); it != r.moved.end()) return it->second;
  if (!r.fresh.contains(id) || !OnDisk(folder, id)) return id;
  const auto civil = ParseID(id);
  const std::string next =
      FormatID(FirstFree(r, folder, civil ? *civil : ToLocal(floor<seconds>(system_clock::now())).civil));
  r.moved[id] = next;
  r.fresh.insert(next);
  return next;
}

void MarkSaved(const std::string& id) {
  Registry& r = Ids();
  std::lock_guard lock(r.mu);
  r.fresh.erase(id);
}

}  // namespace dovrel::history
