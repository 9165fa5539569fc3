#pragma once

// The exit status of a run that a signal ended, as a shell reports one: 128
// and the signal's number (130 after Ctrl-C's SIGINT). Both hosts end so.
constexpr int signalExitStatus(int signal)
{
    return 128 + signal;
}
