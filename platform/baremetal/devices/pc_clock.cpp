#include "platform/baremetal/devices/pc_clock.h"

#include <csignal>
#include <cstdint>

#include "platform/baremetal/devices/pc_timer.h"
#include "platform/baremetal/devices/stop_key.h"
#include "platform/baremetal/devices/system_tick.h"
#include "platform/runtime.h"
#include "platform/saturating.h"
#include "platform/virtual_epoch.h"
#include "platform/x86/port_instructions.h"
#include "platform/x86/time_stamp.h"

// The program's clock on the bare PC: the processor's time-stamp counter,
// its rate measured once against the PC's own 8254 timer, channel 2 (the
// speaker's, gated through port 0x61). Channel 0 is the system tick's and
// the board's 8254 at 0x308 is the program's business; neither is touched.
// The measurement waits for the first question about time, so a program
// that never asks touches no timer port.

namespace {

constexpr std::uint16_t systemControlB = 0x61;
constexpr std::uint8_t gate2 = 1 << 0;
constexpr std::uint8_t speakerData = 1 << 1;
constexpr std::uint8_t out2 = 1 << 5;
// Mode 0: OUT rises at terminal count.
constexpr std::uint8_t channel2Mode0 = pcTimer::controlWord(2, 0);

constexpr std::uint32_t calibrationMs = 10;
constexpr std::uint16_t calibrationCount = pcTimer::inputHertz * calibrationMs / 1000;

const BoardTime* boardTime = nullptr;

std::uint64_t startTicks = 0;
std::uint64_t ticksPerMs = 0;

void calibrate()
{
    const std::uint8_t saved = inByte(systemControlB);
    // Gate on, speaker off: the count runs and nothing sounds.
    outByte(systemControlB, static_cast<std::uint8_t>((saved & ~speakerData) | gate2));
    outByte(pcTimer::control, channel2Mode0);
    outByte(pcTimer::channel2, calibrationCount & 0xFF);
    outByte(pcTimer::channel2, calibrationCount >> 8);
    const std::uint64_t begin = readTsc();
    while ((inByte(systemControlB) & out2) == 0) {
    }
    const std::uint64_t end = readTsc();
    outByte(systemControlB, saved);
    ticksPerMs = (end - begin) / calibrationMs;
    if (ticksPerMs == 0) {
        ticksPerMs = 1;
    }
}

std::uint64_t ticksSinceStart()
{
    if (ticksPerMs == 0) {
        calibrate();
    }
    return readTsc() - startTicks;
}

}  // namespace

void startPcClock()
{
    startTicks = readTsc();
}

void useBoardTime(const BoardTime* time)
{
    boardTime = time;
}

std::uint64_t clockReadingNs(clockid_t clock)
{
    if (boardTime == nullptr) {
        return saturatingProduct(elapsedMicroseconds(), 1000);
    }
    const std::uint64_t sinceStart = boardTime->nowNs();
    const bool calendar = clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE || clock == CLOCK_TAI;
    return calendar ? saturatingSum(virtualEpochSeconds * 1'000'000'000, sinceStart) : sinceStart;
}

std::uint64_t elapsedMicroseconds()
{
    if (boardTime != nullptr) {
        return boardTime->nowNs() / 1000;
    }
    const std::uint64_t ticks = ticksSinceStart();
    return ticks / ticksPerMs * 1000 + ticks % ticksPerMs * 1000 / ticksPerMs;
}

namespace {

// On the PC's clock: false when Ctrl-C came first. Ends early too once
// *stop turns nonzero (when given).
bool waitOnTsc(std::uint64_t microseconds, const volatile std::sig_atomic_t* stop)
{
    // Measured first: the rate below is known only after the first reading.
    const std::uint64_t now = ticksSinceStart();
    const std::uint64_t until = saturatingSum(now, saturatingSum(saturatingProduct(microseconds / 1000, ticksPerMs),
                                                                 microseconds % 1000 * ticksPerMs / 1000));
    // Halted a tick at a time while more than two ticks are left, so that
    // the host's processor idles; the rest spun, to end on time.
    const std::uint64_t haltFor = saturatingProduct(tickMicroseconds(), 2) * ticksPerMs / 1000;
    for (std::uint64_t at = readTsc() - startTicks; at < until; at = readTsc() - startTicks) {
        // A wait of minutes typed by mistake ends on Ctrl-C.
        if (stopKeyTyped()) {
            return false;
        }
        if (stop != nullptr && *stop != 0) {
            return true;
        }
        if (haltFor != 0 && until - at > haltFor) {
            waitForInterrupt();
        } else {
            asm volatile("pause");
        }
    }
    return true;
}

}  // namespace

bool idleInCall(std::uint64_t microseconds)
{
    return boardTime != nullptr ? boardTime->passNs(saturatingProduct(microseconds, 1000))
                                : waitOnTsc(microseconds, nullptr);
}

bool waitForRunTime(std::uint64_t microseconds, const volatile std::sig_atomic_t* stop)
{
    if (boardTime != nullptr) {
        boardTime->waitNs(saturatingProduct(microseconds, 1000));
        return true;
    }
    return waitOnTsc(microseconds, stop);
}
