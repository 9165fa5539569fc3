#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "bench/bench_ratios.h"
#include "console/text_console.h"
#include "platform/console_stream.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/panel/board_panel.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "programs/echo-test/echo_test.h"
#include "sim/sim_board.h"

namespace {

SimBoard board;

// A page on the live channel, on a thread of its own as a browser's is:
// every event read whole and counted.
class Page {
public:
    explicit Page(std::uint16_t port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return;
        }
        const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        if (write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
            return;
        }
        reader_ = std::thread([this] { read(); });
    }
    ~Page()
    {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    bool reading() const { return reader_.joinable(); }
    std::uint64_t events() const { return events_; }
    std::uint64_t bytes() const { return bytes_; }

private:
    void read()
    {
        char buffer[64 * 1024];
        while (!stop_) {
            pollfd wait{fd_, POLLIN, 0};
            if (poll(&wait, 1, 20) <= 0) {
                continue;
            }
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return;
            }
            bytes_ += static_cast<std::uint64_t>(got);
            // Each event begins "data: " on a line of its own.
            for (const char* at = buffer; (at = static_cast<const char*>(
                                               memmem(at, static_cast<std::size_t>(buffer + got - at), "data: ", 6)))
                                          != nullptr;
                 at += 6) {
                ++events_;
            }
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> events_{0};
    std::atomic<std::uint64_t> bytes_{0};
    std::thread reader_;
};

void setUpConsole()
{
    board = SimBoard{};
    board.ppi().setInputLines(Ppi8255::portA, 0x41);
    hostBus().useSimulated(&board);
    hostBus().setService(nullptr);
    setConsoleHostAnswers(true, false);
    bindStandardOutput(false);
    selectConsoleOutput(ConsoleSink::screen);
    putConsoleChar('\f');
}

// Steady: port A holds 0x41. Changing: a new letter every 4096 passes, so
// the screen and the lines change from one view to the next.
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
void EchoPassScreen(benchmark::State& state)
{
    setUpConsole();
    runPasses<changing>(state);
}

// The panel served from the host bus's service call as in echo-test, with
// a page reading every view.
template <bool changing>
void EchoPassPanel(benchmark::State& state)
{
    setUpConsole();
    PanelSetup setup;
    setup.programName = "panel_echo_bench";
    setup.address = "127.0.0.1";
    setup.board = &board;
    setup.cells = hostScreenCells();
    setup.base = 0x300;
    if (!startPanel(setup)) {
        state.SkipWithError("the panel did not listen");
        return;
    }
    hostBus().setService(servicePanel);
    {
        Page page(panelPort());
        if (!page.reading()) {
            state.SkipWithError("no page");
            stopPanel();
            return;
        }
        // The page on the channel before the timing begins.
        while (page.events() == 0) {
            echoPass();
        }
        const std::uint64_t eventsBefore = page.events();
        const std::uint64_t bytesBefore = page.bytes();
        const auto start = std::chrono::steady_clock::now();

        runPasses<changing>(state);

        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["views/s"] = static_cast<double>(page.events() - eventsBefore) / seconds;
        state.counters["page_bytes/s"] = static_cast<double>(page.bytes() - bytesBefore) / seconds;
        hostBus().setService(nullptr);
        stopPanel();
    }
}

BENCHMARK_TEMPLATE(EchoPassScreen, false)->Name("EchoPass/screen");
BENCHMARK_TEMPLATE(EchoPassPanel, false)->Name("EchoPass/screen_panel")->MinTime(3);
BENCHMARK_TEMPLATE(EchoPassScreen, true)->Name("EchoPass/screen_changing");
BENCHMARK_TEMPLATE(EchoPassPanel, true)->Name("EchoPass/screen_changing_panel")->MinTime(3);

}  // namespace

int main(int argc, char** argv)
{
    constexpr double panelGoal = 1.1;
    return runBenchmarksWithRatios(argc, argv,
                                   {
                                       {"EchoPass/screen_panel", "EchoPass/screen", panelGoal},
                                       {"EchoPass/screen_changing_panel", "EchoPass/screen_changing", panelGoal},
                                   });
}
