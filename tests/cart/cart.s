| Synthetic test cartridge: 68000 vectors, the "SEGA" header at $100 and code
| from $200. Assembled with m68k-linux-gnu-as -m68000, linked at 0, copied out
| with objcopy -O binary; the build translates it with vask_gen in every build.
| Image size 8 KiB; the step module covers $200-$1FFF densely.

        .text
        .globl  _start

| ---- Vectors ------------------------------------------------------------
        .org    0x000
        .long   0x00FFFE00              | initial supervisor stack pointer
        .long   _start                  | reset program counter
        .rept   62
        .long   exception
        .endr

| ---- Header -------------------------------------------------------------
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x110
        .ascii  "(C)VASK 2026.DEC"
        .org    0x120
        .ascii  "VASKORIN STEP TEST CARTRIDGE                    "
        .org    0x150
        .ascii  "VASKORIN STEP TEST CARTRIDGE                    "
        .org    0x180
        .ascii  "GM 00000000-00"
        .org    0x18E
        .word   0                       | checksum (not checked)
        .org    0x190
        .ascii  "J               "
        .org    0x1A0
        .long   0x00000000, 0x00001FFF  | ROM
        .long   0x00FF0000, 0x00FFFFFF  | RAM
        .org    0x1F0
        .ascii  "JUE             "

| ---- Code ---------------------------------------------------------------
        .org    0x200
_start:
        addq.l  #5,d1                   | loop count 5: six passes
count:  addq.w  #3,d0
        dbf     d1,count                | falls through with d1.w = $FFFF
        subq.l  #1,d2                   | d2 = -1: N set
        smi     d3                      | true: $FF
        seq     d4                      | false: $00
        beq.s   done                    | not taken: 8 cycles, the row says 10
        bsr.s   sub                     | pushes the address of back
back:   addq.l  #1,a0
        bra.s   done
sub:    addq.w  #2,d5
        bra.s   back
done:   bra.s   done

exception:
        bra.s   exception

| Data among the code: the dense rows decode it as instructions too.
table:  .word   0x35C0, 0x3DC0, 0x1C08, 0x4A8A, 0xA000, 0xF123, 0x60FF, 0x6700

        .org    0x1FFE
        .word   0x4E71
