#pragma once

// Binds std::cout to the text console: unbuffered, each byte handed to
// writeConsole at once, a line feed as carriage return and line feed.
void bindStandardOutput();
