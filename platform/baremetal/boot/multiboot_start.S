// Entry from a multiboot (version 1) loader: 32-bit protected mode, flat
// segments, paging and interrupts off, the loader's magic in %eax and its
// information (the command line, the video, the files) at the address in
// %ebx. startProgram sets up the machine and hands it to the C library's
// start-up (enterLibrary below).

    .set MULTIBOOT_HEADER_MAGIC, 0x1BADB002
    // Only the video mode is asked of the loader: text preferred (a BIOS PC
    // stays in its text mode), else whatever framebuffer the firmware has.
    // Files (modules) are page-aligned, so none shares a page with the heap.
    .set MULTIBOOT_PAGE_ALIGN, 1 << 0
    .set MULTIBOOT_VIDEO_MODE, 1 << 2
    .set MULTIBOOT_HEADER_FLAGS, MULTIBOOT_PAGE_ALIGN | MULTIBOOT_VIDEO_MODE
    .set MODE_TYPE_TEXT, 1

    // A note section: the linker puts it right after the program headers,
    // within the first 8 KiB of the file where the loader looks for it.
    .section .note.multiboot, "a", @note
    .balign 4
    .long MULTIBOOT_HEADER_MAGIC
    .long MULTIBOOT_HEADER_FLAGS
    .long -(MULTIBOOT_HEADER_MAGIC + MULTIBOOT_HEADER_FLAGS)
    // The load addresses, unused: the loader reads the ELF headers.
    .long 0, 0, 0, 0, 0
    // mode type, columns, rows, depth
    .long MODE_TYPE_TEXT, 80, 25, 0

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

// enterLibrary(stack): enters the C library's own entry on the stack
// that Linux hands a new program (argc at its lowest address, then argv,
// envp and the auxiliary vector), with %edx 0: no dynamic linker's
// clean-up. The library runs main and ends with exit_group.
    .globl enterLibrary
    .type enterLibrary, @function
enterLibrary:
    mov 4(%esp), %esp
    xor %edx, %edx
    xor %ebp, %ebp
    jmp linuxStart
    .size enterLibrary, . - enterLibrary

    .section .note.GNU-stack, "", @progbits
