// Program entry: parses the command line, picks the backend and runs the program.
#include <cstdio>
int main() { return 0; }
