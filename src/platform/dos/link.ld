/* SPDX-FileCopyrightText: 2026 The KOND authors
   SPDX-License-Identifier: MIT */
/* KOND-DOS.COM: one 64 KB segment with CS = DS = ES = SS. DOS loads the image at offset 0x100, behind
   the program segment prefix; the stack grows down from the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The command tail in the program segment prefix. */
kond_dos_tail_count = 0x80;
kond_dos_tail = 0x81;

kond_dos_stack_size = 4096;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Static constructors are not run by the start-up; the link fails if any appear. */
  .init_array : { kond_dos_init_start = .; KEEP(*(.init_array .init_array.* .ctors .ctors.*)) kond_dos_init_end = .; }
  kond_dos_image_end = .;
  .bss (NOLOAD) : {
    kond_dos_bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    kond_dos_bss_end = .;
  }
  /DISCARD/ : { *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors .dtors.*) }
}

ASSERT(kond_dos_init_end == kond_dos_init_start, "KOND-DOS: static constructors are not supported")
ASSERT(kond_dos_bss_end + kond_dos_stack_size <= 0x10000,
       "KOND-DOS: code, data, BSS and a 4 KB stack do not fit in one 64 KB segment")
