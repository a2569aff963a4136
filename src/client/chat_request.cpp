/*
 * Writes the request's JSON by hand into one string whose size is estimated first.
 */
#include "client/chat_request.hpp"

#include "api/json.hpp"
#include "platform/huge_pages.hpp"

namespace dovrel::client {

std::string ChatRequestBody(std::string_view model, std::initializer_list<std::span<const Message>> parts) {
  std::size_t size = model.size() + 48;
  for (const auto& part : parts) {
    // The fixed text around a message is 21 bytes plus quotes, within 32; outside the messages it
    // is 38 plus the model's quotes, within 48.
    for (const Message& m : part) size += m.role.size() + api::StringSizeBound(m.content) + 32;
  }
  std::string out;
  out.reserve(size);  // not grown (bytes that are not UTF-8 aside): a long body is never held twice
  platform::PreferHugePages(out.data(), out.capacity());
  out += R"({"messages":[)";
  // Spans all parts, so an empty part leaves no stray comma.
  bool first = true;
  for (const auto& part : parts) {
    for (const Message& m : part) {
      out += first ? R"({"role":)" : R"(,{"role":)";
      first = false;
      api::AppendString(out, m.role);
      out += R"(,"content":)";
      api::AppendString(out, m.content);
      out += '}';
    }
  }
  out += R"(],"model":)";
  api::AppendString(out, model);
  out += R"(,"stream":true})";
  return out;
}

}  // namespace dovrel::client
