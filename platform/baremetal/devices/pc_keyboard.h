#pragma once

// The PC keyboard behind an 8042 controller, polled: the bytes of the keys
// pressed (US layout), or -1 when none is waiting or there is no controller.
int pollPcKeyboard();
