#include "client/chat_request.hpp"

namespace dovrel::client {

std::string ChatRequestBody(std::string_view model, std::initializer_list<std::span<const Message>> parts) {
  std::size_t size = model.size() + 48;
  for (const auto& part : parts) {
    for (const Message& m : part) size += m.role.size() + m.content.size() + m.content.size() / 8 + 32;
  }
  std::string out;
  // Room for an escape in every eighth byte: a long conversation's body is
  // written without growing (growing it would copy it and touch twice its
  // size); what is not written is never touched.
  out.reserve(size);
  out += R"({"messages":[)";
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
