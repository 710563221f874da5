| Minimal cartridge around arith_selftest (tests/cart/arith_selftest.s) for
| vask_arith_selftest: vectors, "SEGA" at $100, then at $200 registers set to a pattern, the
| call, and the halt loop at $220; every exception ends in the loop at $230.
        .text
        .globl  _start
        .org    0x000
        .long   0x00FFFE00              | initial supervisor stack pointer
        .long   _start
        .rept   62
        .long   fault
        .endr
        .org    0x100
        .ascii  "SEGA GENESIS    "      | the generator reads only cartridge images

        .org    0x200
_start:
        move.w  #0x2700,%sr
        movem.l .Lpattern(%pc),%d0-%d7/%a0-%a6
        jsr     arith_selftest
        .balignw 0x20,0x4E71            | NOPs up to the halt loop at $220
done:   bra.s   done
        .org    0x230
fault:  bra.s   fault

        .even
.Lpattern:
        .long   0xD0000000, 0xD1111111, 0xD2222222, 0xD3333333
        .long   0xD4444444, 0xD5555555, 0xD6666666, 0xD7777777
        .long   0xA0000000, 0xA1111111, 0xA2222222, 0xA3333333
        .long   0xA4444444, 0xA5555555, 0xA6666666
