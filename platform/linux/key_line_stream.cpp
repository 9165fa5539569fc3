#include "platform/linux/key_line_stream.h"

#include <cstdint>
#include <iostream>
#include <streambuf>

#include "platform/runtime.h"

namespace {

constexpr int backspace = 0x08;
constexpr int deleteKey = 0x7F;
constexpr int escape = 0x1B;

class KeyLineStreamBuf : public std::streambuf {
public:
    void setEditLines(bool editLines) { editLines_ = editLines; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const std::size_t length = editLines_ ? readEditedLine() : readPlain();
        setg(line_, line_, line_ + length);
        return length == 0 ? traits_type::eof() : traits_type::to_int_type(line_[0]);
    }

private:
    std::size_t readPlain()
    {
        const int key = readKey();
        if (key < 0) {
            return 0;
        }
        line_[0] = static_cast<char>(key);
        return 1;
    }

    // A line as typed, with its line feed; what was typed before the end
    // of input comes without one.
    std::size_t readEditedLine()
    {
        std::size_t length = 0;
        bool inEscape = false;
        for (;;) {
            const int key = readKey();
            if (key < 0) {
                return length;
            }
            if (inEscape) {
                // An arrow or function key: ESC [ ... ends with a letter or ~.
                inEscape = !((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || key == '~');
                continue;
            }
            if (key == '\r' || key == '\n') {
                std::cout << '\n' << std::flush;
                line_[length++] = '\n';
                return length;
            }
            if (key == backspace || key == deleteKey) {
                if (length > 0) {
                    --length;
                    std::cout << static_cast<char>(backspace) << std::flush;
                }
            } else if (key == escape) {
                inEscape = true;
            } else if (key >= 0x20 && length < sizeof line_ - 1) {
                line_[length++] = static_cast<char>(key);
                std::cout << static_cast<char>(key) << std::flush;
            }
        }
    }

    bool editLines_ = false;
    char line_[256] = {};
};

}  // namespace

void bindStandardInput(bool editLines)
{
    // Never destroyed, like standard output's: the library may still use
    // std::cin after our statics are gone.
    static KeyLineStreamBuf* const keys = new KeyLineStreamBuf;
    keys->setEditLines(editLines);
    std::cin.rdbuf(keys);
    std::cin.clear();
}
