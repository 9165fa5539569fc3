#include <cstdint>

#include "console/text_console.h"
#include "platform/baremetal/com1.h"
#include "platform/baremetal/pc_keyboard.h"
#include "platform/runtime.h"
#include "platform/x86/port_instructions.h"

// A program's keys on the bare PC: the PC keyboard and COM1's receiver,
// whichever delivers, both polled. Nothing here waits for a device that
// does not answer, and the input never ends.

namespace {

enum class Line : std::uint8_t { unknown, absent, ready };
Line com1Line = Line::unknown;
int lookahead = -1;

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
    if (lookahead >= 0) {
        const int key = lookahead;
        lookahead = -1;
        return key;
    }
    return pollDevices();
}

bool keyWaiting()
{
    if (lookahead < 0) {
        lookahead = pollDevices();
    }
    return lookahead >= 0;
}

int readKey()
{
    for (;;) {
        const int key = pollKey();
        if (key >= 0) {
            return key;
        }
        asm volatile("pause");
    }
}
