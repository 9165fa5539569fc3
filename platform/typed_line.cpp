#include "platform/typed_line.h"

#include <iostream>

#include "platform/runtime.h"

namespace {

constexpr int backspace = 0x08;
constexpr int deleteKey = 0x7F;
constexpr int endOfText = 0x03;          // Ctrl-C
constexpr int endOfTransmission = 0x04;  // Ctrl-D
constexpr int escape = 0x1B;

// The line entered before, for the up arrow.
char previous[256];
int previousLength = 0;

// Erases the last `count` characters shown. A serial terminal moves back on
// 0x08 without erasing, so a blank goes over each; the screen erases on
// 0x08 and takes the blank the same way.
void eraseShown(int count)
{
    for (int i = 0; i < count; ++i) {
        std::cout.put(static_cast<char>(backspace)).put(' ').put(static_cast<char>(backspace));
    }
}

void show(const char* text, int length)
{
    for (int i = 0; i < length; ++i) {
        std::cout.put(text[i]);
    }
    std::cout.flush();
}

}  // namespace

int readTypedLine(const char* prompt, char* line, int size)
{
    if (size < 1) {
        return -1;
    }
    std::cout << prompt;
    std::cout.flush();
    int length = 0;
    // Keys typed past the room in `line`: shown, counted, not kept, so the
    // caller learns the whole length and refuses the line.
    int keptOut = 0;
    // ESC, then [, then the key's final byte.
    int escapeBytes = 0;
    for (;;) {
        const int key = readKey();
        if (key < 0 || (key == endOfTransmission && length == 0)) {
            if (length == 0) {
                std::cout.put('\n');
                return -1;
            }
            break;
        }
        if (escapeBytes == 1) {
            escapeBytes = key == '[' ? 2 : 0;
            continue;
        }
        if (escapeBytes == 2) {
            // Parameters (digits, ';') until the final byte.
            if ((key >= '0' && key <= '9') || key == ';') {
                continue;
            }
            escapeBytes = 0;
            if (key == 'A' && previousLength > 0) {
                eraseShown(length + keptOut);
                // Into a smaller line than it came from, it is too long
                // whole, as if typed.
                length = previousLength < size - 1 ? previousLength : size - 1;
                keptOut = previousLength - length;
                for (int i = 0; i < length; ++i) {
                    line[i] = previous[i];
                }
                show(previous, previousLength);
            }
            continue;
        }
        if (key == '\r' || key == '\n') {
            break;
        }
        if (key == endOfText) {
            // The line typed is dropped, as a shell's prompt drops it.
            std::cout << "^C\n" << prompt;
            std::cout.flush();
            length = 0;
            keptOut = 0;
            escapeBytes = 0;
            continue;
        }
        if (key == escape) {
            escapeBytes = 1;
        } else if (key == backspace || key == deleteKey) {
            if (keptOut > 0 || length > 0) {
                keptOut > 0 ? --keptOut : --length;
                eraseShown(1);
                std::cout.flush();
            }
        } else if (key >= 0x20 && key < deleteKey) {
            const char typed = static_cast<char>(key);
            if (length < size - 1) {
                line[length++] = typed;
            } else {
                ++keptOut;
            }
            show(&typed, 1);
        }
    }
    std::cout.put('\n');
    std::cout.flush();
    line[length] = '\0';
    if (keptOut > 0) {
        // Refused whole by the caller: nothing to bring back.
        return length + keptOut;
    }
    if (length > 0) {
        for (int i = 0; i < length && i < static_cast<int>(sizeof previous); ++i) {
            previous[i] = line[i];
        }
        previousLength = length < static_cast<int>(sizeof previous) ? length : static_cast<int>(sizeof previous);
    }
    return length;
}

int readTypedLineWithFeed(char* line, int size)
{
    if (size < 2) {
        return 0;
    }
    // The NUL readTypedLine ends the line with becomes the line feed.
    const int length = readTypedLine("", line, size - 1);
    if (length < 0) {
        return 0;
    }
    const int kept = length < size - 2 ? length : size - 2;
    line[kept] = '\n';
    return kept + 1;
}
