#pragma once

#include <cstdint>

#include "platform/baremetal/boot/multiboot_info.h"

// The screen as the loader set it up. Where there is no text mode but a
// linear framebuffer, the console writes its 2000 cells into a buffer of
// ours, and the PC timer's interrupt paints the cells that changed onto the
// framebuffer at a bounded rate, so the echo loop never waits for pixels.

// Notes what the loader says of the display; info may be null. Reads the
// structure at once, before the program can overwrite it.
void takeLoaderVideo(const MultibootInfo* info);

// Whether the loader handed over an RGB (graphics) framebuffer.
bool loaderSetGraphics();

// The cells for the console, by what the loader said: the painted buffer
// for a usable framebuffer, the text buffer the loader named, or nullptr.
// Before a nullptr, one line on COM1 (when there is one) says why, if there
// is anything to explain: the loader's framebuffer is unusable, or it told
// nothing while a display adapter answered (displayFound).
std::uint16_t* loaderScreen(bool displayFound);

// Paints up to a bounded number of changed cells; the timer's handler.
void paintChangedCells();

// Paints every changed cell, however many: before the machine halts, with
// the timer's interrupt off.
void paintRemainingCells();

// How often the cells are painted.
inline constexpr std::uint32_t paintHertz = 60;
