#include "platform/huge_pages.hpp"

namespace dovrel::platform {

// Windows lends large pages only to programs holding the "Lock pages in
// memory" privilege, and only for memory allocated as such from the start.
void PreferHugePages(char* /*data*/, std::size_t /*size*/) {}

}  // namespace dovrel::platform
