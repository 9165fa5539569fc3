#pragma once

// What the simulated board does on something it does not model (a count
// outside a mode's range, a flaky contact on a pin made an output): it
// never goes on as if it did. By default one line on stderr and abort, the
// loud stop a test or a program with a bug wants; a host that runs commands
// a person typed ends the run its own way instead.
using UnmodelledStop = void (*)(const char* what);

// The stop from now on, given one line without its line end; it must not
// return. nullptr: the default.
void setUnmodelledStop(UnmodelledStop stop);

[[noreturn]] void stopOnUnmodelled(const char* format, ...) __attribute__((format(printf, 1, 2)));
