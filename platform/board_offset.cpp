#include "platform/board_offset.h"

std::uint16_t boardOffset = 0;
