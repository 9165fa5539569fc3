#include "platform/linux/panel/board_panel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/bench_setup/host_options.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/host_clock/host_clock.h"
#include "platform/linux/live_view/frame_clock.h"
#include "platform/linux/panel/panel_exchange.h"
#include "platform/linux/panel/panel_server.h"
#include "sim/sim_board.h"
#include "text/number.h"

namespace {

PanelSetup setup;
PanelExchange exchange;
bool running = false;
FrameClock frameClock(panelViewsPerSecond);
// The program thread's own view, filled in before it is published.
BoardView view;
BusBytes busBytes;
std::uint64_t startNs = 0;

std::uint8_t groupLines(SimBoard& board, SimBoard::Inputs group)
{
    switch (group) {
    case SimBoard::Inputs::portA:
        return board.ppi().inputLines(Ppi8255::portA);
    case SimBoard::Inputs::portB:
        return board.ppi().inputLines(Ppi8255::portB);
    case SimBoard::Inputs::portC:
        return board.ppi().inputLines(Ppi8255::portC);
    case SimBoard::Inputs::digitalInputs:
        return board.digitalRegister().read();
    default:
        board.lines();  // the counters up to now
        return board.counterTimer().counter(static_cast<int>(group) - static_cast<int>(SimBoard::Inputs::gate0)).gate()
                   ? 1
                   : 0;
    }
}

// A switch holds its lines from the next access on, as a fixed --port-a
// (or --dio-in, --gate) value would, in place of whatever drove them.
void applySwitches()
{
    std::vector<SwitchSet> flipped;
    if (!exchange.mutex.try_lock()) {
        return;
    }
    flipped.swap(exchange.switches);
    exchange.switchesWaiting.store(false, std::memory_order_relaxed);
    exchange.mutex.unlock();
    for (const SwitchSet& set : flipped) {
        const auto group = static_cast<SimBoard::Inputs>(set.group);
        const std::uint8_t lines =
            static_cast<std::uint8_t>((groupLines(*setup.board, group) & ~set.mask) | (set.levels & set.mask));
        setup.board->driveInputs(group, std::make_shared<FixedInput>(lines));
        view.setByPanel |= static_cast<std::uint8_t>(1u << set.group);
    }
}

std::uint64_t nowNs()
{
    return setup.board != nullptr ? setup.board->nowNs() : monotonicNs() - startNs;
}

// Only a change is kept: the waveform's stretch reaches back over the
// last changes, however long the lines stood still.
void sampleLines()
{
    const std::uint64_t lines = setup.board != nullptr ? setup.board->lines() : busBytesLines(busBytes);
    const int newest = (view.sampleStart + view.sampleCount - 1) % BoardView::samples;
    if (view.sampleCount == 0 || lines != view.wave[newest].lines) {
        view.addSample(nowNs(), lines);
    }
}

void publish()
{
    std::memcpy(view.cells_, setup.cells, sizeof view.cells_);
    view.passes = hostBus().passesBegun();
    view.timeNs = nowNs();
    if (setup.board != nullptr) {
        viewSimulatedBoard(view, *setup.board);
    } else {
        view.bus = busBytes;
    }
    // A page copying the last view out: this one waits for the next frame.
    if (!exchange.mutex.try_lock()) {
        return;
    }
    exchange.view = view;
    ++exchange.views;
    exchange.mutex.unlock();
    exchange.published.notify_all();
}

std::string byteText(std::uint8_t byte)
{
    char text[8];
    *writeHex(text, byte, 2) = '\0';
    return text;
}

// "port A: 0x41", "port A: ramp", "port A: script in.txt"
void addLines(std::vector<std::string>& lines, const char* what, const BreadboardLines& given)
{
    if (given.byte) {
        lines.push_back(std::string(what) + ": " + byteText(*given.byte));
    } else if (given.ramp) {
        lines.push_back(std::string(what) + ": ramp");
    } else if (!given.script.empty()) {
        lines.push_back(std::string(what) + ": script " + given.script);
    }
}

}  // namespace

bool startPanel(const PanelSetup& wanted)
{
    setup = wanted;
    PanelServing serving;
    serving.guard.address = setup.address;
    serving.guard.port = setup.port;
    if (!isLoopback(setup.address)) {
        serving.guard.token = newPanelToken();
        if (serving.guard.token.empty()) {
            std::fprintf(stderr, "%s: --panel: no random token for a panel off loopback: %s\n", setup.programName,
                         std::strerror(errno));
            return false;
        }
    }
    serving.switches = setup.board != nullptr;
    serving.wiring = setup.wiring;
    serving.exchange = &exchange;
    if (const std::string problem = startPanelServer(serving); !problem.empty()) {
        std::fprintf(stderr, "%s: --panel: %s\n", setup.programName, problem.c_str());
        return false;
    }
    view.simulated = setup.board != nullptr;
    view.base = setup.base;
    startNs = monotonicNs();
    if (setup.board == nullptr) {
        hostBus().setBusBytes(&busBytes);
    }
    running = true;
    setup.port = static_cast<std::uint16_t>(serving.guard.port);
    std::string url = "http://" + serving.guard.address + ":" + std::to_string(serving.guard.port) + "/";
    if (!serving.guard.token.empty()) {
        url += "?token=" + serving.guard.token;
    }
    std::fprintf(stderr, "%s: panel: %s\n", setup.programName, url.c_str());
    return true;
}

std::uint16_t panelPort()
{
    return setup.port;
}

void servicePanel()
{
    if (!running) {
        return;
    }
    sampleLines();
    if (setup.board != nullptr && exchange.switchesWaiting.load(std::memory_order_acquire)) {
        applySwitches();
    }
    if (exchange.watchers.load(std::memory_order_relaxed) > 0 && frameClock.due()) {
        publish();
    }
}

void stopPanel()
{
    if (!running) {
        return;
    }
    running = false;
    hostBus().setBusBytes(nullptr);
    sampleLines();
    publish();
    stopPanelServer();
}

std::vector<std::string> wiringInForce(const HostOptions& options)
{
    std::vector<std::string> lines;
    for (const LoopbackCable cable : options.cables) {
        lines.push_back(std::string("cable ") + loopbackCableName(cable));
    }
    for (const Wire& wire : options.wires) {
        lines.push_back(std::string("wire ") + boardLines::pinName(wire.from) + ":" + boardLines::pinName(wire.to));
    }
    addLines(lines, "port A", options.portA);
    addLines(lines, "port B", options.portB);
    addLines(lines, "port C", options.portC);
    addLines(lines, "digital inputs", options.dioIn);
    for (int channel = 0; channel < 3; ++channel) {
        const std::string gate = "GATE" + std::to_string(channel);
        addLines(lines, gate.c_str(), options.gate[channel]);
        if (options.channelClockHz[channel]) {
            lines.push_back("CLK" + std::to_string(channel) + ": " + std::to_string(*options.channelClockHz[channel])
                            + " Hz");
        }
    }
    if (options.counterClockHz) {
        lines.push_back("counter clock: " + std::to_string(*options.counterClockHz) + " Hz");
    }
    for (const FlakyPinOption& flaky : options.flaky) {
        lines.push_back(std::string("flaky ") + boardLines::pinName(flaky.pin) + ": 1/" + std::to_string(flaky.oneIn));
    }
    return lines;
}
