#include <cstdint>

#include "console/text_console.h"
#include "platform/baremetal/devices/com1.h"
#include "platform/baremetal/devices/pc_keyboard.h"
#include "platform/baremetal/devices/stop_key.h"
#include "platform/baremetal/devices/system_tick.h"
#include "platform/runtime.h"
#include "platform/x86/port_instructions.h"

// A program's keys on the bare PC: the PC keyboard and COM1's receiver,
// whichever delivers, both polled. Nothing here waits for a device that
// does not answer, and the input never ends. A wait polls them too, for
// Ctrl-C, and keeps what else came for readKey.

namespace {

enum class Line : std::uint8_t { unknown, absent, ready };
Line com1Line = Line::unknown;

constexpr int endOfText = 0x03;  // Ctrl-C

// Keys polled before the program asked for them, oldest first.
constexpr int queueSize = 256;
std::uint8_t queue[queueSize];
int queueHead = 0;
int queued = 0;

void keep(int key)
{
    if (queued < queueSize) {
        queue[(queueHead + queued++) % queueSize] = static_cast<std::uint8_t>(key);
    }
}

int pollCom1()
{
    if (com1Line == Line::unknown) {
        com1Line = com1::present() ? Line::ready : Line::absent;
        // The console set the line up already if it sends there.
        if (com1Line == Line::ready && consoleSink != ConsoleSink::hostChannel) {
            com1::setUpLine();
        }
    }
    if (com1Line != Line::ready || (inByte(com1::lineStatus) & com1::dataReady) == 0) {
        return -1;
    }
    return inByte(com1::receiveBuffer);
}

int pollDevices()
{
    const int key = pollPcKeyboard();
    return key >= 0 ? key : pollCom1();
}

}  // namespace

int pollKey()
{
    if (queued > 0) {
        const int key = queue[queueHead];
        queueHead = (queueHead + 1) % queueSize;
        --queued;
        return key;
    }
    return pollDevices();
}

bool keyWaiting()
{
    if (queued == 0) {
        if (const int key = pollDevices(); key >= 0) {
            keep(key);
        }
    }
    return queued > 0;
}

bool stopKeyTyped()
{
    for (int key = pollDevices(); key >= 0; key = pollDevices()) {
        if (key == endOfText) {
            // What was typed or sent meanwhile, a pasted script's next
            // lines, goes with the work it was for.
            queued = 0;
            while (pollDevices() >= 0) {
            }
            return true;
        }
        keep(key);
    }
    return false;
}

int readKey()
{
    for (;;) {
        const int key = pollKey();
        if (key >= 0) {
            return key;
        }
        // Neither the keyboard nor COM1 interrupts: looked at again on the
        // next tick.
        waitForInterrupt();
    }
}
