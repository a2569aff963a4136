#include "cli/root.hpp"

namespace dovrel::cli {

int Main(int, char**) { return 0; }

}  // namespace dovrel::cli
