#include <gtest/gtest.h>

#include <string>

#include "board/ports.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/panel/board_view.h"
#include "sim/board_lines.h"
#include "sim/sim_board.h"

namespace {

// The real board's view is what the program read and wrote: the host bus
// notes each access, here on the simulated board standing in for it.
TEST(BoardView, TheBusBytesAreTheLastAccessEach)
{
    SimBoard board;
    board.ppi().setInputLines(Ppi8255::portA, 0x5A);
    board.digitalRegister().setInputLines(0x3C);
    HostBus bus;
    bus.useSimulated(&board);
    BusBytes bytes;
    bus.setBusBytes(&bytes);
    bus.write(ports::ppiControl, 0x90);
    bus.read(ports::ppiPortA);
    bus.write(ports::ppiPortB, 0x41);
    bus.write(ports::ppiPortB, 0x42);
    bus.write(ports::digitalRegister, 0x81);
    bus.read(ports::digitalRegister);
    bus.setBusBytes(nullptr);
    bus.write(ports::ppiPortB, 0x99);  // no longer noted

    const int a = ports::ppiPortA - ports::boardFirst;
    const int b = ports::ppiPortB - ports::boardFirst;
    EXPECT_EQ(bytes.read[a], 0x5A);
    EXPECT_EQ(bytes.written[b], 0x42);
    EXPECT_EQ(bytes.written[ports::ppiControl - ports::boardFirst], 0x90);
    EXPECT_EQ(bytes.readSeen, (1u << a) | 1u);
    EXPECT_EQ(bytes.writtenSeen, (1u << b) | (1u << (ports::ppiControl - ports::boardFirst)) | 1u);

    const std::uint64_t lines = busBytesLines(bytes);
    EXPECT_EQ((lines >> boardLines::portAShift) & 0xFF, 0x5Au);   // read
    EXPECT_EQ((lines >> boardLines::portBShift) & 0xFF, 0x42u);   // written
    EXPECT_EQ((lines >> boardLines::digitalOutShift) & 0xFF, 0x81u);
    EXPECT_EQ((lines >> boardLines::digitalInShift) & 0xFF, 0x3Cu);

    BoardView view;
    view.simulated = false;
    view.base = 0x280;
    view.bus = bytes;
    const std::string json = boardViewJson(view, {});
    EXPECT_NE(json.find("\"board\":\"real\",\"base\":640"), std::string::npos) << json;
    EXPECT_NE(json.find("\"read\":[60,null,null,null,90,null,null,null,null,null,null,null]"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"written\":[129,null,null,null,null,66,null,144,null,null,null,null]"), std::string::npos)
        << json;
    EXPECT_EQ(json.find("\"counters\""), std::string::npos) << "the real counters are not seen: " << json;
}

// The screen in the PC's glyphs, JSON's own characters escaped; the lines
// of the waveform, oldest first, once the ring has wrapped.
TEST(BoardView, ScreenGlyphsAndTheWaveformsRing)
{
    BoardView view;
    for (std::uint16_t& cell : view.cells_) {
        cell = 0x0720;
    }
    const std::uint8_t row[] = {0x01, '"', '\\', 0xDB, 'A', 0x00};
    for (int i = 0; i < 6; ++i) {
        view.cells_[i] = static_cast<std::uint16_t>(0x0700 | row[i]);
    }
    for (int i = 0; i < BoardView::samples + 2; ++i) {
        view.addSample(static_cast<std::uint64_t>(i) * 1000, static_cast<std::uint64_t>(i) << 40);
    }
    const std::string json = boardViewJson(view, {"wire pb0:gate0", "port A: \"x\""});
    EXPECT_NE(json.find("\"screen\":[\"\u263A\\\"\\\\\u2588A " + std::string(74, ' ') + "\""), std::string::npos)
        << json.substr(0, 200);
    EXPECT_NE(json.find("\"wiring\":[\"wire pb0:gate0\",\"port A: \\\"x\\\"\"]"), std::string::npos);
    // 258 samples in a ring of 256: the two oldest gone.
    EXPECT_NE(json.find("\"wave\":[[2000,\"0000020000000000\"],[3000,"), std::string::npos)
        << json.substr(json.find("\"wave\""), 80);
    EXPECT_NE(json.find("[257000,\"0001010000000000\"]]}"), std::string::npos);
}

}  // namespace
