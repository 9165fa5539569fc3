#pragma once

// Binds std::cout to the text console: unbuffered, each byte handed to
// writeConsole at once, a line feed as carriage return and line feed.
// errorsToo binds std::cerr there as well: while the live screen owns the
// terminal, a line written past it would tear the picture.
void bindStandardOutput(bool errorsToo);
