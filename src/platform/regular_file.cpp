/*
 * Defines two shared error causes; the header's extern declarations give these constants external
 * linkage.
 */
#include "platform/regular_file.hpp"

namespace dovrel::platform {

const Error ErrNotRegular = Error::Sentinel("not a regular file");
const Error ErrTooLarge = Error::Sentinel("too large");

}  // namespace dovrel::platform
