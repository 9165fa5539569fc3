#include "platform/baremetal/devices/pc_keyboard.h"

#include <cstdint>

#include "platform/x86/port_instructions.h"

namespace {

// The 8042 keyboard controller.
constexpr std::uint16_t controllerData = 0x60;
constexpr std::uint16_t controllerStatus = 0x64;
constexpr std::uint8_t outputFull = 1 << 0;  // a byte waits at 0x60
constexpr std::uint8_t auxiliaryData = 1 << 5;  // ... and it is the mouse's
// Where nothing answers the port floats.
constexpr std::uint8_t noController = 0xFF;

// Scancode set 1, as the controller translates by default.
constexpr std::uint8_t released = 0x80;
constexpr std::uint8_t extendedPrefix = 0xE0;
constexpr std::uint8_t pausePrefix = 0xE1;
constexpr int pauseSequenceRest = 5;
constexpr std::uint8_t leftShift = 0x2A;
constexpr std::uint8_t rightShift = 0x36;
constexpr std::uint8_t control = 0x1D;
constexpr std::uint8_t capsLock = 0x3A;
constexpr std::uint8_t keypadEnter = 0x1C;  // after the extended prefix
constexpr std::uint8_t arrowUp = 0x48;
constexpr std::uint8_t arrowDown = 0x50;
constexpr std::uint8_t arrowRight = 0x4D;
constexpr std::uint8_t arrowLeft = 0x4B;

// US layout, scancodes 0x00-0x39; 0 where a key gives no byte.
constexpr char plain[] =
    "\0\x1b"
    "1234567890-=\x08\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
constexpr char shifted[] =
    "\0\x1b"
    "!@#$%^&*()_+\x08\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr std::uint8_t tableSize = sizeof plain - 1;
static_assert(tableSize == 0x3A && sizeof shifted == sizeof plain);

bool absent = false;
bool extended = false;
int pauseBytesLeft = 0;
bool shiftDown = false;
bool controlDown = false;
bool capsOn = false;

// An arrow is three bytes (ESC [ A); they wait here.
std::uint8_t queued[4];
int queuedAt = 0;
int queuedEnd = 0;

void queue(const char* bytes)
{
    queuedAt = 0;
    queuedEnd = 0;
    while (*bytes != '\0' && queuedEnd < static_cast<int>(sizeof queued)) {
        queued[queuedEnd++] = static_cast<std::uint8_t>(*bytes++);
    }
}

void decode(std::uint8_t code)
{
    if (pauseBytesLeft > 0) {
        --pauseBytesLeft;
        return;
    }
    if (code == pausePrefix) {
        pauseBytesLeft = pauseSequenceRest;
        return;
    }
    if (code == extendedPrefix) {
        extended = true;
        return;
    }
    const bool wasExtended = extended;
    extended = false;
    const bool release = (code & released) != 0;
    const std::uint8_t key = code & static_cast<std::uint8_t>(~released);

    if (key == control) {
        controlDown = !release;
        return;
    }
    if (key == leftShift || key == rightShift) {
        // The extended shifts are the ones some keyboards fake around
        // other keys; only the real ones count.
        if (!wasExtended) {
            shiftDown = !release;
        }
        return;
    }
    if (release) {
        return;
    }
    if (key == capsLock) {
        capsOn = !capsOn;
        return;
    }
    if (wasExtended) {
        switch (key) {
        case arrowUp: queue("\x1b[A"); break;
        case arrowDown: queue("\x1b[B"); break;
        case arrowRight: queue("\x1b[C"); break;
        case arrowLeft: queue("\x1b[D"); break;
        case keypadEnter: queue("\r"); break;
        default: break;
        }
        return;
    }
    if (key >= tableSize || plain[key] == '\0') {
        return;
    }
    char byte = plain[key];
    const bool letter = byte >= 'a' && byte <= 'z';
    if (letter ? shiftDown != capsOn : shiftDown) {
        byte = shifted[key];
    }
    if (controlDown && letter) {
        byte = static_cast<char>(byte & 0x1F);
    }
    queued[0] = static_cast<std::uint8_t>(byte);
    queuedAt = 0;
    queuedEnd = 1;
}

}  // namespace

int pollPcKeyboard()
{
    if (queuedAt < queuedEnd) {
        return queued[queuedAt++];
    }
    if (absent) {
        return -1;
    }
    const std::uint8_t status = inByte(controllerStatus);
    if (status == noController) {
        absent = true;
        return -1;
    }
    if ((status & outputFull) == 0) {
        return -1;
    }
    const std::uint8_t code = inByte(controllerData);
    if ((status & auxiliaryData) != 0) {
        return -1;
    }
    decode(code);
    return queuedAt < queuedEnd ? queued[queuedAt++] : -1;
}
