#include "platform/linux/board_choice/sim_bench_setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/bench_program.h"
#include "platform/bench_setup/breadboard_wiring.h"
#include "platform/bench_setup/host_options.h"
#include "platform/bench_setup/sim_board_arming.h"
#include "platform/linux/output_files/waveform_file.h"
#include "platform/linux/run_end/run_end.h"
#include "sim/board_lines.h"
#include "sim/gtkwave_save.h"
#include "sim/sim_board.h"
#include "sim/vcd_writer.h"
#include "text/escaped.h"

namespace {

// The lines at either end of a wire the options gave (a counter's CLK is
// no line of the waveform): the save file shows them first.
std::uint64_t wiredLines = 0;

bool writeSave(std::FILE* file, const std::string& dumpPath, std::uint64_t endNs, std::uint64_t usedLines)
{
    return writeGtkwaveSave(file, dumpPath, endNs, usedLines, wiredLines);
}

void noteWiredLines(const HostOptions& options)
{
    wiredLines = 0;
    for (const GivenWire& given : givenWires(options)) {
        for (const int pin : {given.wire.from, given.wire.to}) {
            if (pin >= 0 && pin < boardLines::count) {
                wiredLines |= std::uint64_t{1} << pin;
            }
        }
    }
}

struct Waveform {
    SimBoard* board = nullptr;
    std::string path;
    WaveformFile file{"--vcd", writeSave};
    std::unique_ptr<VcdWriter> writer;
    std::uint64_t maxBytes = 0;
    bool failureSaid = false;
};

Waveform waveform;

// A waveform with a hole in it is no record of the run: the first failed
// write ends the run, said once with its reason.
void endRunOnWaveformFailure(int error)
{
    static char why[400];
    std::snprintf(why, sizeof why, "--vcd: writing %s failed: %s", quotedText(waveform.path).c_str(),
                  std::strerror(error));
    waveform.failureSaid = true;
    throw RunEnded{1, why};
}

// The disk is not filled by a run nobody bounded: the waveform ends whole
// at its limit, and so does the run.
void endRunOnWaveformFull()
{
    static char why[400];
    std::snprintf(why, sizeof why,
                  "--vcd: %s reached its limit of %llu bytes (--vcd-max) at %llu ns of virtual time; the run "
                  "ends here, the waveform whole up to there",
                  quotedText(waveform.path).c_str(), static_cast<unsigned long long>(waveform.maxBytes),
                  static_cast<unsigned long long>(waveform.writer->lastTimeNs()));
    throw RunEnded{1, why};
}

int refuse(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", benchProgram.name, message.c_str());
    return 2;
}

// Opened, not yet emptied: a run refused before its first port access or
// wait leaves both files as they were (startSimBench empties them).
int openWaveform(const std::string& path, std::uint64_t maxBytes, SimBoard& board)
{
    if (!waveform.file.open(path)) {
        return 2;
    }
    waveform.board = &board;
    waveform.path = path;
    waveform.maxBytes = maxBytes;
    return 0;
}

}  // namespace

int armSimBench(const HostOptions& options, SimBoard& board)
{
    if (options.vcdPath == "-" && (options.console != ConsoleChoice::none || options.tracePath == "-")) {
        return refuse("--vcd -: standard output would carry the console's bytes or the trace too; add --console "
                      "none and give the trace a file");
    }
    if (const std::string refusal = armSimBoard(options, board); !refusal.empty()) {
        return refuse(refusal);
    }
    if (!options.vcdPath.empty()) {
        noteWiredLines(options);
        return openWaveform(options.vcdPath, options.vcdMaxBytes.value_or(defaultVcdMaxBytes), board);
    }
    return 0;
}

void startSimBench()
{
    if (waveform.board == nullptr) {
        return;
    }
    if (const int error = waveform.file.begin(); error != 0) {
        static char why[400];
        std::snprintf(why, sizeof why, "--vcd: writing %s failed: %s", quotedText(waveform.file.failedPath()).c_str(),
                      std::strerror(error));
        waveform.failureSaid = true;
        throw RunEnded{1, why};
    }
    waveform.writer = std::make_unique<VcdWriter>(waveform.file.stream(), benchProgram.name);
    waveform.writer->setWriteFailed(endRunOnWaveformFailure);
    waveform.writer->setSizeLimit(waveform.maxBytes, endRunOnWaveformFull);
    waveform.board->setObserver(waveform.writer.get());
}

void abandonSimBench()
{
    waveform.file.abandon();
}

int finishSimBench(int exitCode)
{
    if (waveform.writer == nullptr) {
        return exitCode;
    }
    // Past the run: a failure now is said below, not thrown.
    waveform.writer->setWriteFailed(nullptr);
    SimBoard& board = *waveform.board;
    board.observeUntilNow();
    board.setObserver(nullptr);
    const bool written = waveform.writer->finish(board.nowNs());
    int error = waveform.writer->error();
    if (const int closeError = waveform.file.close(); closeError != 0 && error == 0) {
        error = closeError;
    }
    const std::uint64_t endNs = waveform.writer->lastTimeNs();
    const std::uint64_t usedLines = waveform.writer->changedLines();
    waveform.writer.reset();
    const int failed = exitCode == 0 ? 1 : exitCode;
    if (!written || error != 0) {
        if (!waveform.failureSaid) {
            std::fprintf(stderr, "%s: --vcd: writing %s failed: %s\n", benchProgram.name,
                         quotedText(waveform.path).c_str(), std::strerror(error != 0 ? error : EIO));
        }
        return failed;
    }
    return waveform.file.rewriteSave(endNs, usedLines) ? exitCode : failed;
}

bool writeOutSimBenchAtOnce()
{
    const char* bytes = nullptr;
    std::size_t left = 0;
    if (waveform.writer == nullptr) {
        return true;
    }
    if (!waveform.writer->gatheredAtRest(bytes, left)) {
        return false;
    }
    const int fd = fileno(waveform.file.stream());
    while (left > 0) {
        const ssize_t written = write(fd, bytes, left);
        if (written > 0) {
            bytes += written;
            left -= static_cast<std::size_t>(written);
        } else if (written == 0 || errno != EINTR) {
            break;
        }
    }
    return true;
}
