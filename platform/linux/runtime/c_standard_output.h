#pragma once

#include <cstdio>

// C's standard output (printf, puts, fwrite to stdout) onto the same text
// console as std::cout, so that a program prints the same bytes on every
// host: a line feed goes as carriage return and line feed, --console none
// drops it, and on the screen it lands in the cells. Unbuffered, as
// std::cout is, so the two keep the order they were called in. False when
// the C library could not make the stream; standard output is then left as
// it was.
bool bindCStandardOutput();

// What the stream still holds goes to the console now. A write that fails
// ends the run as std::cout's would (RunEnded); from then on the stream
// drops what it is given, so nothing is written twice nor thrown at exit.
void flushCStandardOutput();

// Standard output as the C library opened it, on descriptor 1: for the
// line editor, which draws the typed line on the terminal itself.
std::FILE* terminalOutput();
