#include "platform/linux/run_end/run_end.h"

volatile std::sig_atomic_t stopSignal = 0;
