// Entry from a multiboot (version 1) loader: 32-bit protected mode, flat
// segments, paging and interrupts off, the loader's magic in %eax and its
// information (the command line among it) at the address in %ebx. The
// program keeps the loader's segments and never enables interrupts, so it
// needs neither a descriptor table nor an interrupt table of its own.

    .set MULTIBOOT_HEADER_MAGIC, 0x1BADB002
    // Nothing asked of the loader: no page-aligned modules, no memory map,
    // no video mode (the display stays in the text mode the BIOS set).
    .set MULTIBOOT_HEADER_FLAGS, 0

    .section .multiboot, "a"
    .balign 4
    .long MULTIBOOT_HEADER_MAGIC
    .long MULTIBOOT_HEADER_FLAGS
    .long -(MULTIBOOT_HEADER_MAGIC + MULTIBOOT_HEADER_FLAGS)

    .section .bss.stack, "aw", @nobits
    .balign 16
stackBottom:
    .skip 16384
stackTop:

    .text
    .globl _start
    .type _start, @function
_start:
    mov $stackTop, %esp
    // The stack lies in .bss too; nothing is on it yet.
    mov %eax, %esi
    cld
    mov $__bss_start, %edi
    mov $__bss_end, %ecx
    sub %edi, %ecx
    xor %eax, %eax
    rep stosb
    // startProgram(loaderMagic, loaderInfo), with the stack 16-byte aligned
    // at the call. %ebx survived the clearing.
    sub $8, %esp
    push %ebx
    push %esi
    call startProgram
1:  cli
    hlt
    jmp 1b
    .size _start, . - _start

    .section .note.GNU-stack, "", @progbits
