// The baseline of the start-up benchmark: the least a C++ program that
// prints a version line can cost (the C++ run time loaded, one line out).
#include <iostream>

int main() { std::cout << "dovrel 0.0.0\n"; }
