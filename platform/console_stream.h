#pragma once

// Binds std::cout to the text console: unbuffered, each byte handed to
// writeConsole at once, a line feed as carriage return and line feed.
// C's stdout, already on the console, is made unbuffered too: one order
// for printf and std::cout. Called before anything is written to either.
// errorsToo binds std::cerr there as well: while the live screen owns the
// terminal, a line written past it would tear the picture.
void bindStandardOutput(bool errorsToo);
