#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/ports.h"
#include "sim/board_lines.h"
#include "sim/input_source.h"
#include "sim/loopback_cable.h"
#include "sim/sim_ports.h"

// The simulated 8255's strobed modes, seen through the port operations as
// the program on the bench sees the real chip, and at port C's pins as the
// peripheral sees it. Each case walks a timing diagram of the datasheet
// (mode 1 input, mode 1 output, mode 2) one edge at a time.
namespace {

constexpr std::uint16_t portA = 0x304;
constexpr std::uint16_t portB = 0x305;
constexpr std::uint16_t portC = 0x306;
constexpr std::uint16_t controlPort = 0x307;

// Port C's pins by their handshake names.
constexpr std::uint8_t intrB = 1 << 0;
constexpr std::uint8_t ibfB = 1 << 1;
constexpr std::uint8_t obfB = 1 << 1;  // active low
constexpr std::uint8_t stbB = 1 << 2;
constexpr std::uint8_t ackB = 1 << 2;
constexpr std::uint8_t intrA = 1 << 3;
constexpr std::uint8_t stbA = 1 << 4;
constexpr std::uint8_t ibfA = 1 << 5;
constexpr std::uint8_t ackA = 1 << 6;
constexpr std::uint8_t obfA = 1 << 7;  // active low

// Bit set/reset words.
constexpr std::uint8_t setBit(int bit)
{
    return static_cast<std::uint8_t>(bit << 1 | 1);
}
constexpr std::uint8_t resetBit(int bit)
{
    return static_cast<std::uint8_t>(bit << 1);
}

enum class Op {
    write,   // the program writes `value` to `address`
    read,    // the program reads `address` and gets `value`
    lines,   // the peripheral drives port `address`'s lines to `value`
};

struct Step {
    Op op;
    std::uint16_t address;
    std::uint8_t value;
    std::uint8_t handshake;  // port C's handshake pins afterwards (under the case's mask)
    const char* what;
};

struct Case {
    const char* name;
    std::uint8_t modeWord;
    std::uint8_t mask;  // port C's handshake outputs
    std::vector<Step> steps;
};

class SimPpiHandshakeTest : public testing::Test {
protected:
    void SetUp() override { powerUpSimBoard(); }
    void TearDown() override { simBoard().setObserver(nullptr); }

    Ppi8255& ppi = simBoard().ppi();

    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        powerUpSimBoard();
        ppi.setInputLines(Ppi8255::portC, 0xFF);  // STB and ACK at rest, high
        writePortByte(controlPort, c.modeWord);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            switch (step.op) {
            case Op::write:
                writePortByte(step.address, step.value);
                break;
            case Op::read:
                EXPECT_EQ(readPortByte(step.address), step.value);
                break;
            case Op::lines:
                ppi.setInputLines(step.address - portA, step.value);
                break;
            }
            EXPECT_EQ(ppi.pins(Ppi8255::portC) & c.mask, step.handshake)
                << "port C pins 0x" << std::hex << int{ppi.pins(Ppi8255::portC)};
        }
    }
};

// Mode 1 input: STB low loads the latch and raises IBF; STB back high
// raises INTR (INTE allowing); RD takes the byte and drops IBF and INTR.
TEST_F(SimPpiHandshakeTest, Mode1StrobedInput)
{
    const Case cases[] = {
        {"port A, INTE set", 0xB0, ibfA | intrA,
         {
             {Op::write, controlPort, setBit(4), 0, "INTE A through PC4"},
             {Op::lines, portA, 0x5A, 0, "data on the lines"},
             {Op::lines, portC, 0xFF & ~stbA, ibfA, "STB falls: IBF rises"},
             {Op::lines, portA, 0x5B, ibfA, "data moves while STB is low"},
             {Op::lines, portC, 0xFF, ibfA | intrA, "STB rises: INTR rises"},
             {Op::lines, portA, 0x00, ibfA | intrA, "the lines move on, the latch holds"},
             {Op::read, portA, 0x5B, 0, "RD: the byte STB's rising edge held; IBF and INTR fall"},
             {Op::read, portA, 0x5B, 0, "the latch keeps it"},
         }},
        {"port A, INTE clear", 0xB0, ibfA | intrA,
         {
             {Op::lines, portA, 0x21, 0, "data"},
             {Op::lines, portC, 0xFF & ~stbA, ibfA, "STB falls"},
             {Op::lines, portC, 0xFF, ibfA, "STB rises: no INTR without INTE"},
             {Op::write, controlPort, setBit(4), ibfA | intrA, "INTE set with the byte waiting: INTR"},
             {Op::write, controlPort, resetBit(4), ibfA, "INTE cleared: INTR falls"},
             {Op::read, portA, 0x21, 0, "RD"},
         }},
        {"port A, read while STB is held low", 0xB0, ibfA | intrA,
         {
             {Op::write, controlPort, setBit(4), 0, "INTE A"},
             {Op::lines, portA, 0x33, 0, "data"},
             {Op::lines, portC, 0xFF & ~stbA, ibfA, "STB falls"},
             {Op::read, portA, 0x33, ibfA, "RD: STB still low keeps IBF set"},
             {Op::lines, portC, 0xFF, ibfA | intrA, "STB rises"},
         }},
        {"port B, INTE set", 0x86, ibfB | intrB,
         {
             {Op::write, controlPort, setBit(2), 0, "INTE B through PC2"},
             {Op::lines, portB, 0xC3, 0, "data"},
             {Op::lines, portC, 0xFF & ~stbB, ibfB, "STB falls"},
             {Op::lines, portC, 0xFF, ibfB | intrB, "STB rises"},
             {Op::read, portB, 0xC3, 0, "RD"},
         }},
    };
    for (const Case& c : cases) {
        run(c);
    }
}

// Mode 1 output: WR raises OBF (its pin falls) and drops INTR; ACK low
// ends OBF; ACK back high raises INTR.
TEST_F(SimPpiHandshakeTest, Mode1StrobedOutput)
{
    const Case cases[] = {
        {"port A", 0xA0, obfA | intrA,
         {
             {Op::write, controlPort, setBit(6), obfA | intrA, "INTE A through PC6: the buffer is empty"},
             {Op::write, portA, 0x41, 0, "WR: OBF low, INTR low"},
             {Op::lines, portC, 0xFF & ~ackA, obfA, "ACK falls: OBF high"},
             {Op::lines, portC, 0xFF, obfA | intrA, "ACK rises: INTR"},
             {Op::write, portA, 0x42, 0, "the next byte"},
         }},
        {"port A, ACK held low", 0xA0, obfA | intrA,
         {
             {Op::write, controlPort, setBit(6), obfA | intrA, "INTE A"},
             {Op::lines, portC, 0xFF & ~ackA, obfA, "ACK low: INTR falls"},
             {Op::write, portA, 0x41, obfA, "WR: ACK low resets OBF at once"},
         }},
        {"port B", 0x84, obfB | intrB,
         {
             {Op::write, portB, 0x17, 0, "WR without INTE"},
             {Op::write, controlPort, setBit(2), 0, "INTE B through PC2"},
             {Op::lines, portC, 0xFF & ~ackB, obfB, "ACK falls"},
             {Op::lines, portC, 0xFF, obfB | intrB, "ACK rises"},
             {Op::write, controlPort, resetBit(2), obfB, "INTE cleared"},
         }},
    };
    for (const Case& c : cases) {
        run(c);
    }
}

// Mode 2: port A both ways. Its output buffer drives the pins only while
// ACK is low; STB latches what the peripheral drives. INTR for either.
TEST_F(SimPpiHandshakeTest, Mode2Bidirectional)
{
    const Case cases[] = {
        {"output then input", 0xC0, obfA | ibfA | intrA,
         {
             {Op::write, controlPort, setBit(6), obfA | intrA, "INTE 1 through PC6"},
             {Op::write, portA, 0x66, 0, "WR: OBF low"},
             {Op::lines, portC, 0xFF & ~ackA, obfA, "ACK falls: OBF high"},
             {Op::lines, portC, 0xFF, obfA | intrA, "ACK rises: INTR"},
             {Op::write, controlPort, resetBit(6), obfA, "INTE 1 off"},
             {Op::write, controlPort, setBit(4), obfA, "INTE 2 through PC4"},
             {Op::lines, portA, 0x99, obfA, "the peripheral drives port A"},
             {Op::lines, portC, 0xFF & ~stbA, obfA | ibfA, "STB falls: IBF"},
             {Op::lines, portC, 0xFF, obfA | ibfA | intrA, "STB rises: INTR"},
             {Op::read, portA, 0x99, obfA, "RD: the input latch"},
         }},
    };
    for (const Case& c : cases) {
        run(c);
    }
}

TEST_F(SimPpiHandshakeTest, Mode2DrivesPortAOnlyWhileAckIsLow)
{
    ppi.setInputLines(Ppi8255::portC, 0xFF);
    ppi.setInputLines(Ppi8255::portA, 0x0F);
    writePortByte(controlPort, 0xC0);
    writePortByte(portA, 0xF0);
    EXPECT_EQ(ppi.pins(Ppi8255::portA), 0x0F) << "ACK high: the peripheral's lines";
    ppi.setInputLines(Ppi8255::portC, 0xFF & ~ackA);
    EXPECT_EQ(ppi.pins(Ppi8255::portA), 0xF0) << "ACK low: the output latch";
    ppi.setInputLines(Ppi8255::portC, 0xFF);
    EXPECT_EQ(ppi.pins(Ppi8255::portA), 0x0F);
}

// Reading port C in a strobed mode: the handshake outputs as they stand,
// INTE where STB or ACK come in, the rest of port C as in mode 0.
TEST_F(SimPpiHandshakeTest, PortCReadsTheStatus)
{
    struct StatusCase {
        const char* name;
        std::uint8_t modeWord;
        std::vector<std::uint8_t> writes;  // to the control port, after the mode word
        std::uint8_t linesC;
        std::uint8_t status;
    } const cases[] = {
        // PC6 and PC7 are outputs of the latch; STB high, INTE A set.
        {"A in, C upper out", 0xB0, {setBit(4), setBit(7)}, 0xFF, 0x80 | stbA},
        // STB low: IBF; C upper in: PC6-7 from the lines (0x40 of them).
        {"A in, C upper in", 0xB8, {}, 0x4F & ~stbA, 0x40 | ibfA},
        {"A out, empty, INTE", 0xA0, {setBit(6)}, 0xFF, obfA | ackA | intrA},
        {"A out, INTE clear, lower in", 0xA1, {}, 0xF5, obfA | 0x05},
        {"B in with STB low", 0x86, {setBit(2)}, 0xFF & ~stbB, ibfB | stbB},
        {"B out", 0x84, {}, 0xFF, obfB},
        {"mode 2, both INTE", 0xC0, {setBit(4), setBit(6)}, 0xFF, obfA | ackA | stbA | intrA},
        {"mode 2 with B in mode 1 input", 0xC6, {}, 0xFF & ~stbB, obfA | ibfB},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        powerUpSimBoard();
        ppi.setInputLines(Ppi8255::portC, c.linesC);
        writePortByte(controlPort, c.modeWord);
        for (std::uint8_t word : c.writes) {
            writePortByte(controlPort, word);
        }
        EXPECT_EQ(readPortByte(portC), c.status) << std::hex << "0x" << int{c.status};
    }
}

// A write to port C reaches only the bits no handshake took; a mode word
// empties both buffers and clears INTE.
TEST_F(SimPpiHandshakeTest, PortCWritesSpareTheHandshakeAndModeWordResetsIt)
{
    ppi.setInputLines(Ppi8255::portC, 0xFF);
    writePortByte(controlPort, 0xA4);  // A out mode 1, B out mode 1, C upper out
    writePortByte(portC, 0x00);
    EXPECT_EQ(ppi.pins(Ppi8255::portC), obfA | obfB | ackA | ackB)
        << "OBF stays high, ACK is the lines'; PC4-5 written low";
    writePortByte(portC, 0xFF);
    EXPECT_EQ(ppi.pins(Ppi8255::portC) & (intrA | intrB), 0) << "INTR is no latch bit";
    EXPECT_EQ(ppi.pins(Ppi8255::portC) & 0x30, 0x30);

    writePortByte(controlPort, setBit(6));
    writePortByte(portA, 0x11);
    writePortByte(controlPort, 0xA4);
    EXPECT_EQ(readPortByte(portC), obfA | obfB) << "buffers empty, INTE clear";
}

// The strobed cable from port B to port A: OBF B strobes port A's input,
// and PC7, a spare output of group A, acknowledges to port B, which ends
// the strobe. The edges come at the accesses that cause them, in the
// datasheet's order on both sides.
TEST_F(SimPpiHandshakeTest, StrobedCableCarriesAByteFromBToA)
{
    struct Recorder : LineObserver {
        std::vector<std::string> edges;
        std::uint64_t last = 0;
        bool first = true;
        void linesChanged(std::uint64_t timeNs, std::uint64_t lines) override
        {
            const auto c = static_cast<std::uint8_t>(lines >> boardLines::portCShift);
            if (!first) {
                for (int bit = 0; bit < 8; ++bit) {
                    const bool was = ((last >> bit) & 1) != 0;
                    const bool now = ((c >> bit) & 1) != 0;
                    if (was != now) {
                        edges.push_back(std::to_string(timeNs / 1000) + "us " + boardLines::names[boardLines::portCShift + bit]
                                        + (now ? "+" : "-"));
                    }
                }
            }
            first = false;
            last = c;
        }
    } recorder;
    SimBoard& board = simBoard();
    plugCable(board, LoopbackCable::bToAStrobed);
    writePortByte(controlPort, 0xB4);      // 0us: A strobed in, B strobed out, PC6-7 out
    writePortByte(controlPort, setBit(7));  // 1us: ready to acknowledge
    writePortByte(controlPort, setBit(4));  // 2us: INTE A
    writePortByte(controlPort, setBit(2));  // 3us: INTE B
    board.setObserver(&recorder);
    writePortByte(portB, 0x41);  // 4us
    EXPECT_EQ(readPortByte(portC) & (ibfA | obfB), ibfA) << "5us: byte waiting, OBF B low";
    writePortByte(controlPort, resetBit(7));  // 6us: ACK B falls
    writePortByte(controlPort, setBit(7));    // 7us: and rises
    EXPECT_EQ(readPortByte(portA), 0x41);  // 8us
    writePortByte(portB, 0x42);            // 9us: the next byte
    board.observeUntilNow();
    const std::vector<std::string> expected = {
        "4us pc0-", "4us pc1-", "4us pc4-", "4us pc5+",  // WR B: INTR B falls, OBF B strobes A, IBF A
        "6us pc1+", "6us pc2-", "6us pc3+", "6us pc4+", "6us pc7-",  // ACK B: OBF B ends, STB A rises, INTR A
        "7us pc0+", "7us pc2+", "7us pc7+",  // ACK B rises: INTR B
        "8us pc3-", "8us pc5-",              // RD A: INTR A and IBF A fall
        "9us pc0-", "9us pc1-", "9us pc4-", "9us pc5+",  // the next byte, as the first
    };
    EXPECT_EQ(recorder.edges, expected);
}

}  // namespace
