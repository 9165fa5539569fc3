#pragma once

// A bench program for the test that the bare PC runs the same C++ as Linux:
// formatting with <iomanip>, strings, vectors, a double, an exception, the
// text file named by argv[1] read with std::ifstream, and a std::uint8_t
// inserted as the character it is. Its output is the same on every host.
// With a second argument "write", it also tries to open the file for
// appending and says what came of it; with "throw", it ends by an
// exception nobody catches.
int runSameBytes(int argc, char** argv, char** envp);
