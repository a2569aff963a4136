// The command line: entry, root command and run environment.
#pragma once

namespace dovrel::cli {

/// The process entry: runs the root command and returns the exit code.
int Main(int argc, char** argv);

}  // namespace dovrel::cli
