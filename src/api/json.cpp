#include "api/json.hpp"

namespace dovrel::api::json_detail {

std::string CleanMessage(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace dovrel::api::json_detail
