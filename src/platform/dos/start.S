/* SPDX-FileCopyrightText: 2026 The KOND authors
   SPDX-License-Identifier: MIT */
/* Start-up of KOND-DOS.COM. DOS enters at offset 0x100 with CS = DS = ES = SS = the program segment
   prefix. The compiled code uses 32-bit registers and addresses, so the upper halves of ESP and EBP
   are cleared here; every address stays below 0x10000. */
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        cld
        /* The image needs the whole 64 KB segment: PSP offset 2 holds the first segment past ours. */
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jae     1f
        movw    $0x4c08, %ax            /* end with 8: not enough memory */
        int     $0x21
1:
        movl    $0xfffc, %esp
        xorl    %ebp, %ebp
        /* Zero the BSS. */
        movw    $kond_dos_bss_start, %di
        movw    $kond_dos_bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        /* Ctrl-C / Ctrl-Break and device-error handlers; DOS restores both vectors when we end. */
        movw    $0x2523, %ax
        movw    $kond_dos_break_entry, %dx
        int     $0x21
        movw    $0x2524, %ax
        movw    $kond_dos_critical_entry, %dx
        int     $0x21
        xorl    %eax, %eax
        xorl    %ebx, %ebx
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        xorl    %esi, %esi
        xorl    %edi, %edi
        calll   kond_dos_main           /* never returns */
        movw    $0x4cff, %ax
        int     $0x21

/* int 0x23: DOS noticed Ctrl-C or Ctrl-Break during console input or output. Entered on our own
   stack; the run ends here and never returns to DOS. */
        .globl  kond_dos_break_entry
kond_dos_break_entry:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movzwl  %sp, %esp
        calll   kond_dos_break          /* never returns */

/* int 0x24: a device error. Record its index (low byte of DI) and answer "fail", so that the call
   that met it returns with carry set instead of asking the user. Only AL may change. */
        .globl  kond_dos_critical_entry
kond_dos_critical_entry:
        movw    %di, %cs:kond_dos_device_error
        movb    $1, %cs:kond_dos_device_error_seen
        movb    $3, %al
        iret

        .section .note.GNU-stack, "", @progbits
