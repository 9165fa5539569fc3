#pragma once

// Ctrl-C on the bare PC, from the PC keyboard or COM1, looked for by every
// wait: inside a call it makes SIGINT pending (pc_clock.h), in the
// run-time's own waits it is sent as SIGINT (program_stop.h).

// True when Ctrl-C came among the keys pending; then it and every key not
// yet read, before or after it, are dropped. Other keys are kept for
// readKey (program_keys.cpp).
bool stopKeyTyped();
