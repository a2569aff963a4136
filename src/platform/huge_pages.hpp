// Large buffers that are filled at once (a long conversation's text, the
// request that carries it): each 4 KiB page is a fault of its own the first
// time it is written, which for tens of megabytes costs more processor time
// than the writing. Huge pages take one fault per 2 MiB.
#pragma once

#include <cstddef>

namespace dovrel::platform {

/// Asks for the whole 2 MiB stretches inside [data, data + size) to be
/// backed by huge pages when they are first touched, where the system lends
/// them (Linux with transparent huge pages on "madvise" or "always");
/// elsewhere nothing happens. The bytes there are left as they are.
void PreferHugePages(char* data, std::size_t size);

}  // namespace dovrel::platform
