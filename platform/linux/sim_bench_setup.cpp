#include "platform/linux/sim_bench_setup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/linux/host_bus.h"
#include "platform/linux/host_options.h"
#include "sim/gtkwave_save.h"
#include "sim/input_script.h"
#include "sim/loopback_cable.h"
#include "sim/sim_board.h"
#include "sim/vcd_writer.h"

namespace {

struct Waveform {
    SimBoard* board = nullptr;
    std::string path;
    std::FILE* file = nullptr;
    std::unique_ptr<VcdWriter> writer;
    bool failureSaid = false;
};

Waveform waveform;

// A waveform with a hole in it is no record of the run: the first failed
// write ends the run, said once with its reason.
void endRunOnWaveformFailure(int error)
{
    static char why[400];
    std::snprintf(why, sizeof why, "--vcd: writing '%s' failed: %s", waveform.path.c_str(), std::strerror(error));
    waveform.failureSaid = true;
    throw RunEnded{1, why};
}

bool hasCable(const HostOptions& options, LoopbackCable cable)
{
    return std::find(options.cables.begin(), options.cables.end(), cable) != options.cables.end();
}

int refuse(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
    return 2;
}

int refuseOnDirectBoard(const HostOptions& options)
{
    const char* needsSim = options.portARamp              ? "--port-a ramp"
                           : !options.portAScript.empty() ? "--port-a FILE"
                           : !options.dioInScript.empty() ? "--dio-in FILE"
                           : !options.cables.empty()      ? "--cable"
                           : !options.vcdPath.empty()     ? "--vcd"
                                                          : nullptr;
    if (needsSim == nullptr) {
        return 0;
    }
    return refuse(std::string(needsSim) + ": only the simulated board can be driven or recorded this way; with "
                  "--board direct the board's own lines are what they are");
}

// A byte, a script or nothing (nullptr) for a group of input lines.
int scriptedOrFixed(const char* option, const std::optional<std::uint8_t>& byte, const std::string& scriptPath,
                    std::shared_ptr<InputSource>& source)
{
    if (byte) {
        source = std::make_shared<FixedInput>(*byte);
    } else if (!scriptPath.empty()) {
        ParsedScript script = loadInputScript(scriptPath);
        if (!script.error.empty()) {
            // A bad line as compilers put it, for editors to jump to; a
            // file that cannot be read names the option too.
            if (script.unreadable) {
                std::fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, option, script.error.c_str());
            } else {
                std::fprintf(stderr, "%s\n", script.error.c_str());
            }
            return 2;
        }
        source = std::make_shared<ScriptedInput>(std::move(script.steps));
    }
    return 0;
}

int openWaveform(const std::string& path, SimBoard& board)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return refuse("--vcd: cannot write '" + path + "': " + std::strerror(errno));
    }
    const std::string savePath = path + ".gtkw";
    std::FILE* save = std::fopen(savePath.c_str(), "wb");
    if (save == nullptr) {
        std::fclose(file);
        return refuse("--vcd: cannot write '" + savePath + "': " + std::strerror(errno));
    }
    // GTKWave opens the dump named in the save file, so name it whole.
    char* whole = realpath(path.c_str(), nullptr);
    const std::string dumpPath = whole != nullptr ? whole : path;
    std::free(whole);
    if (!writeGtkwaveSave(save, dumpPath) | (std::fclose(save) != 0)) {
        std::fclose(file);
        return refuse("--vcd: writing '" + savePath + "' failed");
    }
    waveform.board = &board;
    waveform.path = path;
    waveform.file = file;
    waveform.writer = std::make_unique<VcdWriter>(file);
    waveform.writer->setWriteFailed(endRunOnWaveformFailure);
    board.setObserver(waveform.writer.get());
    return 0;
}

}  // namespace

bool simBenchDrivesPortA(const HostOptions& options)
{
    return options.portA || options.portARamp || !options.portAScript.empty()
           || hasCable(options, LoopbackCable::bToA);
}

int armSimBench(const HostOptions& options, SimBoard& board)
{
    if (options.board == BoardChoice::direct) {
        return refuseOnDirectBoard(options);
    }
    const bool portAGiven = options.portA || options.portARamp || !options.portAScript.empty();
    if (hasCable(options, LoopbackCable::bToA) && portAGiven) {
        return refuse("--cable b-to-a: port B drives port A's lines; --port-a cannot set them too");
    }
    if (hasCable(options, LoopbackCable::dioOutToIn) && (options.dioIn || !options.dioInScript.empty())) {
        return refuse("--cable dio-out-to-in: the outputs drive the inputs; --dio-in cannot set them too");
    }

    std::shared_ptr<InputSource> portA;
    std::shared_ptr<InputSource> digitalInputs;
    if (const int status = scriptedOrFixed("--port-a", options.portA, options.portAScript, portA); status != 0) {
        return status;
    }
    if (const int status = scriptedOrFixed("--dio-in", options.dioIn, options.dioInScript, digitalInputs); status != 0) {
        return status;
    }
    if (options.portARamp) {
        portA = std::make_shared<RampInput>();
    }
    for (const LoopbackCable cable : options.cables) {
        auto source = std::make_shared<CableInput>(cable);
        switch (cableEnd(cable)) {
        case SimBoard::Inputs::portA:
            portA = source;
            break;
        case SimBoard::Inputs::portCLower:
            board.driveInputs(SimBoard::Inputs::portCLower, source);
            break;
        case SimBoard::Inputs::digitalInputs:
            digitalInputs = source;
            break;
        }
    }

    board.setCounterClock(options.counterClockHz.value_or(SimBoard::defaultCounterClockHz));
    if (portA != nullptr) {
        board.driveInputs(SimBoard::Inputs::portA, portA);
    }
    if (digitalInputs != nullptr) {
        board.driveInputs(SimBoard::Inputs::digitalInputs, digitalInputs);
    }
    if (!options.vcdPath.empty()) {
        return openWaveform(options.vcdPath, board);
    }
    return 0;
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
    if (std::fclose(waveform.file) != 0 && error == 0) {
        error = errno;
    }
    waveform.writer.reset();
    waveform.file = nullptr;
    if (!written || error != 0) {
        if (!waveform.failureSaid) {
            std::fprintf(stderr, "%s: --vcd: writing '%s' failed: %s\n", program_invocation_short_name,
                         waveform.path.c_str(), std::strerror(error != 0 ? error : EIO));
        }
        return exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}
