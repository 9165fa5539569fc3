#pragma once

#include <csignal>

// Installs `action` for `signal` unless the signal was ignored when the
// program started: a shell running it in the background, or nohup, ignores
// signals on purpose and the program keeps it so. True when installed.
inline bool catchUnlessIgnored(int signal, const struct sigaction& action)
{
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
        return false;
    }
    return sigaction(signal, &action, nullptr) == 0;
}
