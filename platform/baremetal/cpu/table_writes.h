#pragma once

#include <cstdint>

// The processor's own tables (descriptors, interrupt gates, page tables)
// lie on read-only pages once set up, so a stray write of the program's
// faults. The layer writes them only while one of these lives: the write
// protection that holds at privilege level 0 (CR0.WP) is off, and the
// interrupts too, so nothing else runs meanwhile.
class TableWrites {
public:
    TableWrites()
    {
        asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
        asm volatile("mov %%cr0, %0" : "=r"(cr0));
        asm volatile("mov %0, %%cr0" : : "r"(cr0 & ~writeProtect) : "memory");
    }
    ~TableWrites()
    {
        asm volatile("mov %0, %%cr0" : : "r"(cr0) : "memory");
        asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc");
    }
    TableWrites(const TableWrites&) = delete;
    TableWrites& operator=(const TableWrites&) = delete;

private:
    static constexpr std::uint32_t writeProtect = 1u << 16;
    std::uint32_t flags = 0;
    std::uint32_t cr0 = 0;
};
