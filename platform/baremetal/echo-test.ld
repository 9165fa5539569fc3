/* Loaded by a multiboot loader at 1 MiB, the multiboot header first so it
   lies within the file's first 8 KiB. */
ENTRY(_start)

PHDRS
{
    text PT_LOAD FLAGS(5);  /* read, execute */
    data PT_LOAD FLAGS(6);  /* read, write */
}

SECTIONS
{
    . = 1M;

    .text : {
        KEEP(*(.multiboot))
        *(.text .text.*)
    } :text

    .rodata : {
        *(.rodata .rodata.*)
    } :text

    . = ALIGN(4K);

    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    } :data

    .data : {
        *(.data .data.*)
    } :data

    .bss : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    } :data

    /DISCARD/ : {
        *(.comment)
        *(.note .note.*)
        *(.eh_frame .eh_frame_hdr)
        /* The program never ends, so no destructor of a global ever runs. */
        *(.fini_array .fini_array.*)
    }
}
