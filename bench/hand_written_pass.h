#pragma once

// The echo pass written by hand against the port operations, no classes:
// the yardstick the real pass is measured and disassembled against.
void handWrittenPass();
