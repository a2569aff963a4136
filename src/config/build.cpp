#include "config/build.hpp"

namespace dovrel::config {

// Defined for this file alone, so a new commit or day rebuilds only it.
const std::string_view kBuildVersion = DOVREL_BUILD_VERSION;
const std::string_view kBuildCommit = DOVREL_BUILD_COMMIT;
const std::string_view kBuildDate = DOVREL_BUILD_DATE;

}  // namespace dovrel::config
