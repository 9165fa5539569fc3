#include "platform/key_line_stream.h"

#include <cstdint>
#include <iostream>
#include <streambuf>

#include "platform/runtime.h"
#include "platform/typed_line.h"

namespace {

class KeyLineStreamBuf : public std::streambuf {
public:
    void setEditLines(bool editLines) { editLines_ = editLines; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const std::size_t length =
            editLines_ ? static_cast<std::size_t>(readTypedLineWithFeed(line_, sizeof line_)) : readPlain();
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
