#include "history/codec.hpp"

#include <nlohmann/json.hpp>

#include "api/json.hpp"
#include "history/local_time.hpp"

namespace dovrel::history {

using nlohmann::ordered_json;

// Messages are written here rather than through the client's JSON form: the
// file layout is this module's promise, whatever the wire format becomes.
namespace {

ordered_json EncodeMessages(const std::vector<api::Message>& messages) {
  ordered_json out = ordered_json::array();
  for (const api::Message& m : messages) {
    ordered_json one;
    one["role"] = m.role;
    one["content"] = m.content;
    out.push_back(std::move(one));
  }
  return out;
}

// Throws nlohmann's type_error for anything but an array of objects.
std::vector<api::Message> DecodeMessages(const ordered_json& j) {
  std::vector<api::Message> out;
  auto it = j.find("messages");
  if (it == j.end() || it->is_null()) return out;
  for (const ordered_json& one : it->get_ref<const ordered_json::array_t&>()) {
    api::json_detail::RequireObject(one, "Message");
    api::Message m;
    api::json_detail::Read(one, "role", m.role);
    api::json_detail::Read(one, "content", m.content);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

Result<std::string> Encode(const Session& s) {
  try {
    ordered_json j;
    j["id"] = s.id;
    j["title"] = s.title;
    j["model"] = s.model;
    j["cwd"] = s.cwd;
    j["updated"] = FormatLocal(s.updated);
    j["messages"] = EncodeMessages(s.messages);
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return Fail(Error("encode session: " + api::json_detail::CleanMessage(e.what())));
  }
}

std::optional<Session> Decode(std::string_view text) {
  const ordered_json j = ordered_json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  try {
    Session s;
    api::json_detail::Read(j, "id", s.id);
    api::json_detail::Read(j, "title", s.title);
    api::json_detail::Read(j, "model", s.model);
    api::json_detail::Read(j, "cwd", s.cwd);
    api::Time updated{};
    api::json_detail::ReadTime(j, "updated", updated);
    s.updated = updated;
    s.messages = DecodeMessages(j);
    return s;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace dovrel::history
