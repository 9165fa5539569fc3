#include "platform/linux/panel/board_view.h"

#include <cstdio>

#include "board/ports.h"
#include "platform/linux/live_view/cp437.h"
#include "sim/board_lines.h"
#include "sim/sim_board.h"

namespace {

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

template <typename Number>
void appendArray(std::string& out, const Number* values, int count)
{
    out += '[';
    for (int i = 0; i < count; ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(values[i]);
    }
    out += ']';
}

// 64 lines do not fit a JavaScript number: hex digits instead.
std::string hex64(std::uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

int registerIndex(std::uint16_t address)
{
    return address - ports::boardFirst;
}

// Each register's byte, or null where the program never made that access.
void appendBusBytes(std::string& out, const std::uint8_t* bytes, std::uint16_t seen)
{
    out += '[';
    for (int i = 0; i < BusBytes::registers; ++i) {
        out += i == 0 ? "" : ",";
        out += ((seen >> i) & 1) != 0 ? std::to_string(bytes[i]) : "null";
    }
    out += ']';
}

}  // namespace

void BoardView::addSample(std::uint64_t at, std::uint64_t lines)
{
    const int slot = (sampleStart + sampleCount) % samples;
    wave[slot] = Sample{at, lines};
    if (sampleCount < samples) {
        ++sampleCount;
    } else {
        sampleStart = (sampleStart + 1) % samples;
    }
}

void viewSimulatedBoard(BoardView& view, SimBoard& board)
{
    const Ppi8255& ppi = board.ppi();
    view.modeWord = ppi.modeWord();
    for (int port = 0; port < 3; ++port) {
        view.inputMask[port] = ppi.inputMask(port);
        view.pins[port] = ppi.pins(port);
        view.inputLines[port] = ppi.inputLines(port);
    }
    view.digitalIn = board.digitalRegister().read();
    view.digitalOut = board.digitalRegister().outputLines();
    // lines() brings the counters up to now; their pins come from it.
    const std::uint64_t lines = board.lines();
    for (int channel = 0; channel < 3; ++channel) {
        BoardView::Counter& counter = view.counters[channel];
        const Pit8254Counter& chip = board.counterTimer().counter(channel);
        counter.mode = static_cast<std::uint8_t>(chip.mode());
        counter.count = chip.countingElement();
        counter.out = ((lines >> (boardLines::counterOutShift + channel)) & 1) != 0;
        counter.gate = ((lines >> (boardLines::counterGateShift + channel)) & 1) != 0;
    }
    view.timeNs = board.nowNs();
}

std::uint64_t busBytesLines(const BusBytes& bytes)
{
    std::uint64_t lines = 0;
    const std::uint16_t portRegisters[] = {ports::ppiPortA, ports::ppiPortB, ports::ppiPortC};
    for (int port = 0; port < 3; ++port) {
        const int index = registerIndex(portRegisters[port]);
        const std::uint8_t byte = ((bytes.readSeen >> index) & 1) != 0 ? bytes.read[index] : bytes.written[index];
        lines |= std::uint64_t{byte} << (boardLines::portAShift + 8 * port);
    }
    const int digital = registerIndex(ports::digitalRegister);
    lines |= std::uint64_t{bytes.written[digital]} << boardLines::digitalOutShift;
    lines |= std::uint64_t{bytes.read[digital]} << boardLines::digitalInShift;
    return lines;
}

std::string boardViewJson(const BoardView& view, const std::vector<std::string>& wiring)
{
    std::string out = "{\"board\":";
    out += view.simulated ? "\"simulated\"" : "\"real\"";
    out += ",\"base\":" + std::to_string(view.base);
    out += ",\"timeNs\":" + std::to_string(view.timeNs);
    out += ",\"passes\":" + std::to_string(view.passes);
    out += ",\"screen\":[";
    for (int row = 0; row < 25; ++row) {
        std::string text;
        for (int column = 0; column < 80; ++column) {
            text += cp437Glyph(static_cast<std::uint8_t>(view.cells_[row * 80 + column] & 0xFF));
        }
        out += row == 0 ? "" : ",";
        appendJsonString(out, text);
    }
    out += "]";
    if (view.simulated) {
        out += ",\"modeWord\":" + std::to_string(view.modeWord);
        out += ",\"inputMask\":";
        appendArray(out, view.inputMask, 3);
        out += ",\"pins\":";
        appendArray(out, view.pins, 3);
        out += ",\"inputLines\":";
        appendArray(out, view.inputLines, 3);
        out += ",\"digitalIn\":" + std::to_string(view.digitalIn);
        out += ",\"digitalOut\":" + std::to_string(view.digitalOut);
        out += ",\"setByPanel\":" + std::to_string(view.setByPanel);
        out += ",\"counters\":[";
        for (int channel = 0; channel < 3; ++channel) {
            const BoardView::Counter& counter = view.counters[channel];
            out += channel == 0 ? "{" : ",{";
            out += "\"mode\":" + std::to_string(counter.mode) + ",\"count\":" + std::to_string(counter.count)
                   + ",\"gate\":" + (counter.gate ? "1" : "0") + ",\"out\":" + (counter.out ? "1" : "0") + "}";
        }
        out += "]";
    } else {
        out += ",\"read\":";
        appendBusBytes(out, view.bus.read, view.bus.readSeen);
        out += ",\"written\":";
        appendBusBytes(out, view.bus.written, view.bus.writtenSeen);
    }
    out += ",\"wiring\":[";
    for (std::size_t i = 0; i < wiring.size(); ++i) {
        out += i == 0 ? "" : ",";
        appendJsonString(out, wiring[i]);
    }
    out += "],\"lineNames\":[";
    for (int line = 0; line < boardLines::count; ++line) {
        out += line == 0 ? "" : ",";
        appendJsonString(out, boardLines::names[line]);
    }
    out += "],\"wave\":[";
    for (int i = 0; i < view.sampleCount; ++i) {
        const BoardView::Sample& sample = view.wave[(view.sampleStart + i) % BoardView::samples];
        out += (i == 0 ? "[" : ",[") + std::to_string(sample.timeNs) + ",\"" + hex64(sample.lines) + "\"]";
    }
    out += "]}";
    return out;
}
