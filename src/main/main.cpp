// The program entry: everything lives in the cli library.
#include "cli/root.hpp"

int main(int argc, char** argv) { return dovrel::cli::Main(argc, argv); }
