| vdp_selftest: programs the VDP through its ports and DMA, reads back what it
| wrote and stores a verdict word in work RAM. GNU as, 68000, Motorola operand
| order with %-prefixed registers: m68k-linux-gnu-as -m68000.
|
| Call:    jsr vdp_selftest   in supervisor mode; interrupts are masked for
|          its duration (a handler touching the ports between two command
|          words would break the sequences) and SR is restored on return
| Result:  word at VDP_SELFTEST_RESULT ($FFF000):
|            $600D        every step passed
|            $BA00 + n    step n failed (n listed below), later steps not run
|          word at VDP_SELFTEST_RESULT+2: the value read back by the failing
|          step ($0000 on a pass)
| Scratch: VDP_SELFTEST_SCRATCH ($FFF010-$FFF01F), a DMA source in work RAM
| Leaves:  all registers preserved. VDP register 1 = $14 (display off, DMA on,
|          mode 5), register 15 = 2, registers 19-23 changed; VRAM
|          $C000-$C1FF, CRAM 1-5 and VSRAM 0 zeroed again; its status reads
|          clear the vertical-interrupt-pending flag. Set up the screen after
|          calling it.
|
| Steps:
|   1  VRAM words written at $C000 read back in order
|   2  a word written to the odd address $C011 reads back byte-swapped at $C010
|   3  CRAM keeps 12 bits masked with $0EEE (this runtime: a console reads
|      the unused bits from the FIFO)
|   4  VSRAM keeps 11 bits ($07FF) (this runtime, as step 3)
|   5  68000 DMA of 8 words from the ROM table to VRAM $C020
|   6  68000 DMA of 4 words from work RAM to CRAM 2-5
|   7  DMA fill of 3 bytes at $C100, increment 1, data $AB12
|   8  VRAM copy of 4 bytes $C100 -> $C108
|   9  with DMA disabled a fill request is ignored: the data word is written plainly
|  10  two status reads: fixed bits $3600 in the high byte, bit 2 alternates
|      (this runtime: the toggle that flips the HV counter's low byte too; a
|      console reports the real horizontal blank, and its unused high bits
|      are not fixed)
|  11  a latched first command word is completed by a register-form word

        .equ    VDP_SELFTEST_RESULT, 0xFFF000
        .equ    VDP_SELFTEST_SCRATCH, 0xFFF010
        .globl  vdp_selftest
        .globl  VDP_SELFTEST_RESULT
        .globl  VDP_SELFTEST_SCRATCH

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004

| Command longs: first word in the high half, second in the low half.
        .equ    CMD_VRAM_WRITE_C000, 0x40000003
        .equ    CMD_VRAM_READ_C000, 0x00000003
        .equ    CMD_VRAM_WRITE_C011, 0x40110003
        .equ    CMD_VRAM_READ_C010, 0x00100003
        .equ    CMD_CRAM_WRITE_1, 0xC0020000
        .equ    CMD_CRAM_READ_1, 0x00020020
        .equ    CMD_VSRAM_WRITE_0, 0x40000010
        .equ    CMD_VSRAM_READ_0, 0x00000010
        .equ    CMD_VRAM_DMA_C020, 0x40200083
        .equ    CMD_VRAM_READ_C020, 0x00200003
        .equ    CMD_CRAM_DMA_2, 0xC0040080
        .equ    CMD_CRAM_READ_2, 0x00040020
        .equ    CMD_VRAM_FILL_C100, 0x41000083
        .equ    CMD_VRAM_READ_C100, 0x01000003
        .equ    CMD_VRAM_COPY_C108, 0x010800C3
        .equ    CMD_VRAM_READ_C108, 0x01080003
        .equ    CMD_VRAM_WRITE_C180, 0x41800003
        .equ    CMD_VRAM_FILL_C180, 0x41800083
        .equ    CMD_VRAM_READ_C180, 0x01800003
        .equ    CMD_VRAM_FILL_C000, 0x40000083

        .text
        .even
vdp_selftest:
        move.w  %sr,-(%sp)
        or.w    #0x0700,%sr
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        lea     VDP_DATA,%a4
        lea     VDP_CTRL,%a5
        move.w  #0x8114,(%a5)           | display off, DMA enabled, mode 5
        move.w  #0x8F02,(%a5)           | auto-increment 2

| 1: VRAM write and read back
        moveq   #1,%d7
        move.l  #CMD_VRAM_WRITE_C000,(%a5)
        move.w  #0x1234,(%a4)
        move.w  #0x5678,(%a4)
        move.l  #CMD_VRAM_READ_C000,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0x1234,%d1
        bne     .Lfail
        move.w  (%a4),%d1
        cmp.w   #0x5678,%d1
        bne     .Lfail

| 2: odd address
        moveq   #2,%d7
        move.l  #CMD_VRAM_WRITE_C011,(%a5)
        move.w  #0xABCD,(%a4)
        move.l  #CMD_VRAM_READ_C010,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0xCDAB,%d1
        bne     .Lfail

| 3: CRAM mask
        moveq   #3,%d7
        move.l  #CMD_CRAM_WRITE_1,(%a5)
        move.w  #0xFFFF,(%a4)
        move.l  #CMD_CRAM_READ_1,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0x0EEE,%d1
        bne     .Lfail

| 4: VSRAM keeps bit 10 (interlace mode 2 scrolls by half lines)
        moveq   #4,%d7
        move.l  #CMD_VSRAM_WRITE_0,(%a5)
        move.w  #0xFFFF,(%a4)
        move.l  #CMD_VSRAM_READ_0,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0x07FF,%d1
        bne     .Lfail

| 5: DMA from ROM
        moveq   #5,%d7
        lea     .Ltable(%pc),%a0
        move.l  %a0,%d0
        moveq   #8,%d2
        bsr     .Ldma_setup
        move.l  #CMD_VRAM_DMA_C020,(%a5)
        bsr     .Ldma_wait
        move.l  #CMD_VRAM_READ_C020,(%a5)
        moveq   #7,%d3
.Lcheck_rom:
        move.w  (%a4),%d1
        cmp.w   (%a0)+,%d1
        bne     .Lfail
        dbra    %d3,.Lcheck_rom

| 6: DMA from work RAM into CRAM
        moveq   #6,%d7
        lea     VDP_SELFTEST_SCRATCH,%a1
        move.l  #0x0E02A468,(%a1)       | CRAM words $0E02, $A468
        move.l  #0xFFFF0124,4(%a1)      | and $FFFF, $0124
        move.l  %a1,%d0
        moveq   #4,%d2
        bsr     .Ldma_setup
        move.l  #CMD_CRAM_DMA_2,(%a5)
        bsr     .Ldma_wait
        move.l  #CMD_CRAM_READ_2,(%a5)
        moveq   #3,%d3
.Lcheck_cram:
        move.w  (%a4),%d1
        move.w  (%a1)+,%d0
        and.w   #0x0EEE,%d0
        cmp.w   %d0,%d1
        bne     .Lfail
        dbra    %d3,.Lcheck_cram

| 7: fill: $AB at $C100, $12 at $C101 (the data word), then $AB at
|    $C100, $C103, $C102 (address XOR 1); the address ends at $C104
        moveq   #7,%d7
        move.w  #0x8F01,(%a5)
        move.w  #0x9303,(%a5)           | length 3
        move.w  #0x9400,(%a5)
        move.w  #0x9780,(%a5)           | fill
        move.l  #CMD_VRAM_FILL_C100,(%a5)
        move.w  #0xAB12,(%a4)
        bsr     .Ldma_wait
        move.w  #0x5A5A,(%a4)           | lands at $C104: the fill is over
        move.w  #0x8F02,(%a5)
        move.l  #CMD_VRAM_READ_C100,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0xAB12,%d1
        bne     .Lfail
        move.w  (%a4),%d1
        cmp.w   #0xABAB,%d1
        bne     .Lfail
        move.w  (%a4),%d1
        cmp.w   #0x5A5A,%d1
        bne     .Lfail

| 8: VRAM copy of $C100-$C103 to $C108-$C10B
        moveq   #8,%d7
        move.w  #0x8F01,(%a5)
        move.w  #0x9304,(%a5)           | length 4
        move.w  #0x9400,(%a5)
        move.w  #0x9500,(%a5)           | source $C100
        move.w  #0x96C1,(%a5)
        move.w  #0x97C0,(%a5)           | copy
        move.l  #CMD_VRAM_COPY_C108,(%a5)
        bsr     .Ldma_wait
        move.w  #0x8F02,(%a5)
        move.l  #CMD_VRAM_READ_C108,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0xAB12,%d1
        bne     .Lfail
        move.w  (%a4),%d1
        cmp.w   #0xABAB,%d1
        bne     .Lfail

| 9: DMA disabled: the fill request is dropped, the next data word is plain
        moveq   #9,%d7
        move.l  #CMD_VRAM_WRITE_C180,(%a5)
        move.w  #0,(%a4)                | known contents where a fill would write
        move.w  #0,(%a4)
        move.w  #0x8104,(%a5)           | DMA off
        move.w  #0x9310,(%a5)
        move.w  #0x9780,(%a5)
        move.l  #CMD_VRAM_FILL_C180,(%a5)
        move.w  #0x7788,(%a4)
        move.w  #0x8114,(%a5)           | DMA on again
        move.l  #CMD_VRAM_READ_C180,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0x7788,%d1
        bne     .Lfail
        move.w  (%a4),%d1
        tst.w   %d1
        bne     .Lfail

| 10: status word
        moveq   #10,%d7
        move.w  (%a5),%d1
        move.w  (%a5),%d2
        move.w  %d1,%d0
        and.w   #0xFF00,%d0
        cmp.w   #0x3600,%d0
        bne     .Lfail
        eor.w   %d2,%d1
        and.w   #0x0004,%d1
        beq     .Lfail

| 11: the latch takes a register-form word as the second command word, so
|     register 15 keeps 2 and the word's low two bits become address bits 14-15
        moveq   #11,%d7
        move.w  #0x4000,(%a5)           | first word: VRAM write, address $0000
        move.w  #0x8F03,(%a5)           | completes it: address $C000, not register 15
        move.w  #0x1111,(%a4)
        move.w  #0x2222,(%a4)           | increment still 2: lands at $C002
        move.l  #CMD_VRAM_READ_C000,(%a5)
        move.w  (%a4),%d1
        cmp.w   #0x1111,%d1
        bne     .Lfail
        move.w  (%a4),%d1
        cmp.w   #0x2222,%d1
        bne     .Lfail

        move.w  #0x600D,%d7
        moveq   #0,%d1
        bra     .Ldone

.Lfail:
        add.w   #0xBA00,%d7
.Ldone:
        move.w  %d7,VDP_SELFTEST_RESULT
        move.w  %d1,VDP_SELFTEST_RESULT+2

| Clean up: zero VRAM $C000-$C1FF with one fill, CRAM 1-5 and VSRAM 0.
        move.w  #0x8114,(%a5)
        move.w  #0x8F01,(%a5)
        move.w  #0x93FF,(%a5)           | length $1FF
        move.w  #0x9401,(%a5)
        move.w  #0x9780,(%a5)
        move.l  #CMD_VRAM_FILL_C000,(%a5)
        move.w  #0x0000,(%a4)
        bsr     .Ldma_wait
        move.w  #0x8F02,(%a5)
        move.l  #CMD_CRAM_WRITE_1,(%a5)
        moveq   #4,%d3
.Lclear_cram:
        move.w  #0,(%a4)
        dbra    %d3,.Lclear_cram
        move.l  #CMD_VSRAM_WRITE_0,(%a5)
        move.w  #0,(%a4)

        movem.l (%sp)+,%d0-%d7/%a0-%a6
        move.w  (%sp)+,%sr
        rts

| DMA source and length registers: d0 = source byte address, d2 = words.
.Ldma_setup:
        move.l  %d0,-(%sp)
        move.w  #0x9300,%d1
        move.b  %d2,%d1
        move.w  %d1,(%a5)               | length low
        move.w  #0x9400,(%a5)           | length high
        lsr.l   #1,%d0
        move.w  #0x9500,%d1
        move.b  %d0,%d1
        move.w  %d1,(%a5)               | source bits 1-8
        lsr.l   #8,%d0
        move.w  #0x9600,%d1
        move.b  %d0,%d1
        move.w  %d1,(%a5)               | source bits 9-16
        lsr.l   #8,%d0
        and.b   #0x7F,%d0               | bit 7 clear: 68000 transfer
        move.w  #0x9700,%d1
        move.b  %d0,%d1
        move.w  %d1,(%a5)               | source bits 17-23
        move.l  (%sp)+,%d0
        rts

| Waits (bounded) while the status word reports DMA busy.
.Ldma_wait:
        move.w  #0x7FFF,%d3
.Lwait:
        move.w  (%a5),%d1
        btst    #1,%d1
        dbeq    %d3,.Lwait
        rts

        .even
.Ltable:
        .word   0x0123, 0x4567, 0x89AB, 0xCDEF, 0xFEDC, 0xBA98, 0x7654, 0x3210
