// The process's command-line arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace dovrel::platform {

/// The arguments after the program name. POSIX: argv as given. Windows: the
/// wide command line converted to UTF-8 (argv there is in the ANSI code page).
std::vector<std::string> CommandLineArgs(int argc, char** argv);

}  // namespace dovrel::platform
