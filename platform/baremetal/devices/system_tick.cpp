#include "platform/baremetal/devices/system_tick.h"

#include "platform/baremetal/cpu/interrupts.h"
#include "platform/baremetal/devices/pc_timer.h"
#include "platform/x86/port_instructions.h"

namespace {

// The two 8259 interrupt controllers: IRQ0-7 move from vectors 8-15, where
// the CPU's exceptions lie, to 0x20-0x27, and IRQ8-15 to 0x28-0x2F.
constexpr std::uint16_t primaryCommand = 0x20;
constexpr std::uint16_t primaryData = 0x21;
constexpr std::uint16_t secondaryCommand = 0xA0;
constexpr std::uint16_t secondaryData = 0xA1;
constexpr std::uint8_t initialiseWithFourthWord = 0x11;
constexpr std::uint8_t primaryBase = 0x20;
constexpr std::uint8_t secondaryBase = 0x28;
constexpr std::uint8_t secondaryOnIrq2 = 1 << 2;
constexpr std::uint8_t secondaryCascadeIdentity = 2;
constexpr std::uint8_t mode8086 = 0x01;
constexpr std::uint8_t onlyIrq0 = 0xFE;
constexpr std::uint8_t allMasked = 0xFF;
constexpr std::uint8_t endOfInterrupt = 0x20;

// The system tick: the PC timer's channel 0 in mode 2, a rate generator.
constexpr std::uint8_t channel0RateGenerator = pcTimer::controlWord(0, 2);

void (*periodicHandler)() = nullptr;
void (*switchHandler)() = nullptr;
std::uint32_t timerHertz = 0;
std::uint32_t switchHertz = 0;
// The switch runs on one tick in switchEvery.
std::uint32_t switchEvery = 1;
std::uint32_t ticksToSwitch = 1;
std::uint32_t periodMicroseconds = 0;
constexpr std::uint32_t interruptsOn = 1u << 9;

// Acknowledged before the handlers run: the switch may give the processor
// to another thread, which must go on getting ticks. Interrupts stay off
// until the entry's iret, so a slow handler delays the next tick instead
// of nesting.
void takeTick()
{
    outByte(primaryCommand, endOfInterrupt);
    if (periodicHandler != nullptr) {
        periodicHandler();
    }
    if (switchHandler != nullptr && --ticksToSwitch == 0) {
        ticksToSwitch = switchEvery;
        switchHandler();
    }
}

void remapInterruptControllers()
{
    outByte(primaryCommand, initialiseWithFourthWord);
    outByte(secondaryCommand, initialiseWithFourthWord);
    outByte(primaryData, primaryBase);
    outByte(secondaryData, secondaryBase);
    outByte(primaryData, secondaryOnIrq2);
    outByte(secondaryData, secondaryCascadeIdentity);
    outByte(primaryData, mode8086);
    outByte(secondaryData, mode8086);
    outByte(primaryData, onlyIrq0);
    outByte(secondaryData, allMasked);
}

// Interrupts off.
void countSwitchTicks()
{
    switchEvery = switchHertz != 0 && timerHertz > switchHertz ? timerHertz / switchHertz : 1;
    ticksToSwitch = switchEvery;
}

// Interrupts off.
void startTimer(std::uint32_t hertz)
{
    routeDeviceInterrupt(primaryBase, takeTick);
    remapInterruptControllers();
    const std::uint32_t count = pcTimer::inputHertz / hertz;
    periodMicroseconds = static_cast<std::uint32_t>(std::uint64_t{count} * 1'000'000 / pcTimer::inputHertz) + 1;
    timerHertz = hertz;
    countSwitchTicks();
    outByte(pcTimer::control, channel0RateGenerator);
    outByte(pcTimer::channel0, static_cast<std::uint8_t>(count & 0xFF));
    outByte(pcTimer::channel0, static_cast<std::uint8_t>(count >> 8));
}

}  // namespace

void startPeriodicInterrupt(std::uint32_t hertz, void (*handler)())
{
    asm volatile("cli");
    periodicHandler = handler;
    startTimer(hertz);
    asm volatile("sti");
}

void switchOnTick(std::uint32_t hertz, void (*handler)())
{
    std::uint32_t flags = 0;
    asm volatile("pushfl; pop %0; cli" : "=r"(flags) : : "memory");
    if (switchHandler != handler || switchHertz != hertz) {
        switchHandler = handler;
        switchHertz = hertz;
        if (timerHertz == 0) {
            startTimer(hertz);
        } else {
            countSwitchTicks();
        }
    }
    asm volatile("push %0; popfl" : : "r"(flags) : "memory", "cc");
}

void startIdleTick()
{
    if (timerHertz == 0) {
        asm volatile("cli");
        startTimer(idleHertz);
        asm volatile("sti");
    }
}

std::uint32_t tickMicroseconds()
{
    return periodMicroseconds;
}

void waitForInterrupt()
{
    std::uint32_t flags = 0;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    if (periodMicroseconds != 0 && (flags & interruptsOn) != 0) {
        asm volatile("hlt" : : : "memory");
    } else {
        asm volatile("pause");
    }
}
