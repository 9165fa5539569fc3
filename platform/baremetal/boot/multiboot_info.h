#pragma once

#include <cstdint>

// What a multiboot (version 1) loader hands over, its address in %ebx.
// Each group of fields is valid only when its bit in flags is set.
struct [[gnu::packed]] MultibootInfo {
    std::uint32_t flags;
    std::uint32_t memoryLower;
    std::uint32_t memoryUpper;
    std::uint32_t bootDevice;
    std::uint32_t commandLine;
    std::uint32_t moduleCount;
    std::uint32_t moduleAddress;
    std::uint32_t symbols[4];
    std::uint32_t memoryMapLength;
    std::uint32_t memoryMapAddress;
    std::uint32_t drivesLength;
    std::uint32_t drivesAddress;
    std::uint32_t configTable;
    std::uint32_t bootLoaderName;
    std::uint32_t apmTable;
    std::uint32_t vbeControlInfo;
    std::uint32_t vbeModeInfo;
    std::uint16_t vbeMode;
    std::uint16_t vbeInterfaceSegment;
    std::uint16_t vbeInterfaceOffset;
    std::uint16_t vbeInterfaceLength;
    std::uint64_t framebufferAddress;
    std::uint32_t framebufferPitch;
    std::uint32_t framebufferWidth;
    std::uint32_t framebufferHeight;
    std::uint8_t framebufferBitsPerPixel;
    std::uint8_t framebufferType;
    // GRUB puts the colour fields at offset 112, as its own (unpacked)
    // structure aligns them, not at 110 as the multiboot document lists.
    std::uint16_t colourFieldsAlignment;
    // For the RGB type: where each colour's bits lie in a pixel.
    std::uint8_t redPosition;
    std::uint8_t redSize;
    std::uint8_t greenPosition;
    std::uint8_t greenSize;
    std::uint8_t bluePosition;
    std::uint8_t blueSize;
};
static_assert(sizeof(MultibootInfo) == 118);

inline constexpr std::uint32_t multibootFramebufferInfo = 1u << 12;
inline constexpr std::uint8_t framebufferIndexed = 0;
inline constexpr std::uint8_t framebufferRgb = 1;
inline constexpr std::uint8_t framebufferEgaText = 2;
