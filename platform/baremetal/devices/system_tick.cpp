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
bool ticking = false;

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
    if (switchHandler != nullptr) {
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

}  // namespace

namespace {

// Interrupts off.
void startTimer(std::uint32_t hertz)
{
    ticking = true;
    routeDeviceInterrupt(primaryBase, takeTick);
    remapInterruptControllers();
    const std::uint32_t count = pcTimer::inputHertz / hertz;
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
    switchHandler = handler;
    if (!ticking) {
        startTimer(hertz);
    }
    asm volatile("push %0; popfl" : : "r"(flags) : "memory", "cc");
}
