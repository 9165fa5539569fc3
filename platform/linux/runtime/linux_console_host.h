#pragma once

#include <cstdint>

// The Linux host's answers to the console: a text screen held in the
// process, and a host channel that is the process's standard output.
void setConsoleHostAnswers(bool reportScreen, bool answerHostChannel);

// The 2000 cells the console draws into when it chose the screen.
std::uint16_t* hostScreenCells();
