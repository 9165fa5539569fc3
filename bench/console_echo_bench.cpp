#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "bench/bench_ratios.h"
#include "console/text_console.h"
#include "platform/console_stream.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/board_choice/live_board.h"
#include "platform/linux/live_view/terminal_display.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "programs/echo-test/echo_test.h"
#include "sim/sim_board.h"

namespace {

SimBoard board;

// The far side of a pseudo-terminal, read on a thread of its own the way a
// terminal emulator reads: whatever arrives, counted and thrown away.
class TerminalEmulator {
public:
    explicit TerminalEmulator(bool reading) : reading_(reading)
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 26;
        if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) {
            master_ = terminal_ = -1;
            return;
        }
        if (reading_) {
            startReading();
        }
    }
    ~TerminalEmulator()
    {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        close(terminal_);
        close(master_);
    }

    bool ok() const { return master_ >= 0; }
    int terminalFd() const { return terminal_; }

    // For a terminal that was not reading: read from now on, so what is
    // left can go out at the end.
    void startReading()
    {
        if (!reader_.joinable()) {
            reader_ = std::thread([this] { read(); });
        }
    }

private:
    void read()
    {
        char buffer[16 * 1024];
        while (!stop_) {
            pollfd wait{master_, POLLIN, 0};
            if (poll(&wait, 1, 20) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) {
                return;
            }
        }
    }

    bool reading_;
    int master_ = -1;
    int terminal_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

void setUpConsole(ConsoleSink sink)
{
    board = SimBoard{};
    board.ppi().setInputLines(Ppi8255::portA, 0x41);
    hostBus().useSimulated(&board);
    hostBus().setService(nullptr);
    setConsoleHostAnswers(true, false);
    bindStandardOutput(false);
    selectConsoleOutput(sink);
    if (sink == ConsoleSink::screen) {
        putConsoleChar('\f');
    }
}

// Steady: port A holds 0x41, so once the screen is full of A a frame has
// little to send. Changing: a new letter every 4096 passes, so nearly every
// cell differs from one frame to the next.
template <bool changing>
void runPasses(benchmark::State& state)
{
    std::uint32_t passes = 0;
    for (auto _ : state) {
        echoPass();
        if constexpr (changing) {
            if ((++passes & 4095) == 0) {
                board.ppi().setInputLines(Ppi8255::portA, static_cast<std::uint8_t>('A' + (passes >> 12) % 26));
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

template <bool changing>
void EchoPassDiscard(benchmark::State& state)
{
    setUpConsole(ConsoleSink::discard);
    runPasses<changing>(state);
}

template <bool changing>
void EchoPassScreen(benchmark::State& state)
{
    setUpConsole(ConsoleSink::screen);
    runPasses<changing>(state);
}

// The screen sink with the live display on a pseudo-terminal, drawn from
// the host bus's service call exactly as in echo-test.
template <bool changing, bool terminalReads>
void EchoPassDisplayed(benchmark::State& state)
{
    TerminalEmulator emulator(terminalReads);
    if (!emulator.ok()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setUpConsole(ConsoleSink::screen);
    static TerminalDisplay display;
    LiveTerminalSetup setup;
    setup.display = &display;
    setup.displayFd = emulator.terminalFd();
    setup.cells = hostScreenCells();
    if (!startLiveBoard(setup, &board)) {
        state.SkipWithError("display did not start");
        return;
    }
    const std::uint64_t bytesBefore = display.bytesSent();
    const std::uint64_t framesBefore = display.framesSent();
    const std::uint64_t droppedBefore = display.framesDropped();
    const auto start = std::chrono::steady_clock::now();

    runPasses<changing>(state);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double bytes = static_cast<double>(display.bytesSent() - bytesBefore);
    const double frames = static_cast<double>(display.framesSent() - framesBefore);
    // Rates of the terminal, over wall-clock time.
    state.counters["term_bytes/s"] = bytes / seconds;
    state.counters["frames/s"] = frames / seconds;
    state.counters["dropped/s"] = static_cast<double>(display.framesDropped() - droppedBefore) / seconds;
    state.counters["bytes/frame"] = frames > 0 ? bytes / frames : 0;
    emulator.startReading();
    stopLiveBoard();
}

BENCHMARK_TEMPLATE(EchoPassDiscard, false)->Name("EchoPass/discard");
BENCHMARK_TEMPLATE(EchoPassScreen, false)->Name("EchoPass/screen");
BENCHMARK_TEMPLATE(EchoPassDisplayed, false, true)->Name("EchoPass/screen_displayed")->MinTime(3);
BENCHMARK_TEMPLATE(EchoPassDiscard, true)->Name("EchoPass/discard_changing");
BENCHMARK_TEMPLATE(EchoPassScreen, true)->Name("EchoPass/screen_changing");
BENCHMARK_TEMPLATE(EchoPassDisplayed, true, true)->Name("EchoPass/screen_changing_displayed")->MinTime(3);
BENCHMARK_TEMPLATE(EchoPassDisplayed, true, false)->Name("EchoPass/screen_changing_terminal_not_reading")->MinTime(3);

}  // namespace

int main(int argc, char** argv)
{
    // Passes per second at least 0.9 times as many: time per pass at most 1/0.9.
    constexpr double displayGoal = 1.11;
    constexpr const char* displayNote = "(passes/s >= 0.9x)";
    return runBenchmarksWithRatios(
        argc, argv,
        {
            {"EchoPass/screen", "EchoPass/discard", 1.2},
            {"EchoPass/screen_changing", "EchoPass/discard_changing", 1.2},
            {"EchoPass/screen_displayed", "EchoPass/screen", displayGoal, displayNote},
            {"EchoPass/screen_changing_displayed", "EchoPass/screen_changing", displayGoal, displayNote},
            {"EchoPass/screen_changing_terminal_not_reading", "EchoPass/screen_changing", displayGoal, displayNote},
        });
}
