| move_selftest: exercises calls and returns, MOVEM save and restore, LINK and
| UNLK frames and the single-operand operations, checks its own results and
| stores a verdict word in work RAM. GNU as, 68000, Motorola operand order with
| %-prefixed registers: m68k-linux-gnu-as -m68000.
|
| Call:    jsr move_selftest   in supervisor mode (it saves and restores SR
|          with MOVE from and to SR); needs about 160 bytes of stack
| Result:  word at MOVE_SELFTEST_RESULT ($FFF020):
|            $600D        every step passed
|            $BA00 + n    step n failed (n listed below), later steps not run
|          long at MOVE_SELFTEST_RESULT+2: the value the failing step found
|          ($00000000 on a pass)
| Scratch: MOVE_SELFTEST_SCRATCH ($FFF030-$FFF04F)
| Leaves:  all registers, SR and the stack pointer as they were
| Skips:   step 15 when the byte at MOVE_SELFTEST_SINGLE_SP ($FF001A) is
|          non-zero: the caller found one stack pointer, the interpreter tier,
|          which does not carry out CHK; steps 7-9 when the byte at
|          MOVE_SELFTEST_FUNC_FORM ($FF001B) is non-zero: the caller found
|          RTE returning to its TRAP rather than to the stacked PC, the
|          whole-function form, where RTS and RTR return to their call site
|          and a computed jump reaches only routine entries
|
| Steps:
|   1  MOVEM.L of D0-D7/A0-A6 to -(A7) and back from (A7)+ restores every
|      register after they were overwritten, and A7 returns to where it was
|   2  MOVEM.L -(A7) stores A6 highest and D0 lowest (D0 at A7 afterwards)
|   3  MOVEM.W (An)+ sign-extends each word into D5-D7 and advances An by 6
|   4  BSR to a routine that calls a second one through JSR (An): both run,
|      the stack is balanced afterwards
|   5  a LINK/UNLK frame: argument at 8(A6), two locals below A6; the result
|      comes back in D0, A6 and A7 are restored
|   6  nested frames: a recursive sum 1 + 2 + ... + 6 with one frame per level
|   7  PEA of a label and RTS from it act as a computed jump
|   8  RTR loads the CCR from the stack (X and C set) and returns
|   9  JMP through a table indexed by a data register (d8(An,Dn.W))
|  10  a 64-bit negation by NEG.L and NEGX.L
|  11  EXT.W, EXT.L, SWAP, NOT and CLR.B on a register
|  12  NBCD of $01 gives $99 with X set; TST of zero sets Z
|  13  TAS of a zero byte sets Z and then bit 7 of the byte (this runtime:
|      a console's bus drops TAS's write cycle)
|  14  MOVE to CCR and MOVE from SR round trip the condition codes
|  15  CHK within bounds does not trap

        .equ    MOVE_SELFTEST_RESULT, 0xFFF020
        .equ    MOVE_SELFTEST_SCRATCH, 0xFFF030
        .equ    MOVE_SELFTEST_SINGLE_SP, 0xFF001A
        .equ    MOVE_SELFTEST_FUNC_FORM, 0xFF001B
        .globl  move_selftest
        .globl  MOVE_SELFTEST_RESULT
        .globl  MOVE_SELFTEST_SCRATCH

        .text
        .even
move_selftest:
        move.w  %sr,-(%sp)
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        moveq   #0,%d1

| 1: MOVEM save, clobber, restore
        moveq   #1,%d7
        movea.l %sp,%a5                 | A7 before the save
        move.l  #0x11111111,%d0
        move.l  #0x22222222,%d2
        movea.l #0x00FF3333,%a3
        movea.l #0x00FF4444,%a4
        movem.l %d0-%d6/%a0-%a4,-(%sp)
        moveq   #0,%d0
        moveq   #0,%d2
        suba.l  %a3,%a3
        suba.l  %a4,%a4
        movem.l (%sp)+,%d0-%d6/%a0-%a4
        move.l  %d0,%d1
        cmp.l   #0x11111111,%d0
        bne     .Lfail
        move.l  %d2,%d1
        cmp.l   #0x22222222,%d2
        bne     .Lfail
        move.l  %a3,%d1
        cmp.l   #0x00FF3333,%d1
        bne     .Lfail
        move.l  %a4,%d1
        cmp.l   #0x00FF4444,%d1
        bne     .Lfail
        move.l  %sp,%d1
        cmpa.l  %a5,%sp
        bne     .Lfail

| 2: register order of the predecrement form
        moveq   #2,%d7
        move.l  #0x0D0D0D0D,%d0
        movea.l #0x0A6A6A6A,%a6
        movem.l %d0/%a6,-(%sp)
        move.l  (%sp),%d1               | lowest slot: D0
        cmp.l   #0x0D0D0D0D,%d1
        bne     .Lfail
        move.l  4(%sp),%d1              | highest slot: A6
        cmp.l   #0x0A6A6A6A,%d1
        bne     .Lfail
        addq.l  #8,%sp

| 3: MOVEM.W (An)+ sign extension
        moveq   #3,%d7
        lea     .Lwords(%pc),%a0
        movea.l %a0,%a1
        movem.w (%a0)+,%d5-%d7          | D7 is overwritten: keep the step in D4
        moveq   #3,%d4
        exg     %d4,%d7
        move.l  %d5,%d1
        moveq   #-1,%d2
        cmp.l   %d2,%d1
        bne     .Lfail
        move.l  %d6,%d1
        moveq   #1,%d2
        cmp.l   %d2,%d1
        bne     .Lfail
        move.l  %d4,%d1
        cmp.l   #0xFFFF8000,%d1
        bne     .Lfail
        move.l  %a0,%d1
        sub.l   %a1,%d1
        moveq   #6,%d2
        cmp.l   %d2,%d1
        bne     .Lfail

| 4: BSR, then JSR (An) from inside the callee
        moveq   #4,%d7
        movea.l %sp,%a5
        moveq   #0,%d0
        bsr     .Lcall_outer
        move.l  %d0,%d1
        cmp.l   #0x00000103,%d1         | outer added 3, inner 0x100
        bne     .Lfail
        move.l  %sp,%d1
        cmpa.l  %a5,%sp
        bne     .Lfail

| 5: one LINK/UNLK frame
        moveq   #5,%d7
        movea.l %sp,%a5
        movea.l #0x00FFA6A6,%a6
        pea     0x1234
        bsr     .Lframe_triple
        addq.l  #4,%sp
        move.l  %d0,%d1
        cmp.l   #0x369C,%d1             | 3 * $1234
        bne     .Lfail
        move.l  %a6,%d1
        cmp.l   #0x00FFA6A6,%d1
        bne     .Lfail
        move.l  %sp,%d1
        cmpa.l  %a5,%sp
        bne     .Lfail

| 6: nested frames, a recursive sum
        moveq   #6,%d7
        movea.l %sp,%a5
        pea     6
        bsr     .Lsum
        addq.l  #4,%sp
        move.l  %d0,%d1
        moveq   #21,%d2
        cmp.l   %d2,%d1
        bne     .Lfail
        move.l  %a6,%d1
        cmp.l   #0x00FFA6A6,%d1
        bne     .Lfail
        move.l  %sp,%d1
        cmpa.l  %a5,%sp
        bne     .Lfail

| 7: PEA and RTS as a computed jump
        tst.b   MOVE_SELFTEST_FUNC_FORM
        bne     .Lafter_jumps
        moveq   #7,%d7
        moveq   #0,%d1
        pea     .Lpea_target(%pc)
        rts
        moveq   #-1,%d1                 | skipped
.Lpea_target:
        tst.l   %d1
        bne     .Lfail

| 8: RTR with X and C in the popped CCR
        moveq   #8,%d7
        pea     .Lrtr_target(%pc)
        move.w  #0xFF11,-(%sp)          | the system byte is not loaded
        moveq   #0,%d1                  | Z set, C clear before
        rtr
.Lrtr_target:
        move.w  %sr,%d1
        bcc     .Lfail
        beq     .Lfail
        and.w   #0x001F,%d1
        cmp.w   #0x0011,%d1
        bne     .Lfail

| 9: JMP through a table of branches
        moveq   #9,%d7
        lea     .Ljump_table(%pc),%a0
        moveq   #8,%d2                  | the third entry (four bytes each)
        moveq   #0,%d1
        jmp     0(%a0,%d2.w)
| Entries of four bytes each: D1 = entry number + 1, then on.
.Ljump_table:
        moveq   #1,%d1
        bra.s   .Ljump_back
        moveq   #2,%d1
        bra.s   .Ljump_back
        moveq   #3,%d1
        nop                             | the last entry falls through
.Ljump_back:
        moveq   #3,%d2
        cmp.l   %d2,%d1
        bne     .Lfail
.Lafter_jumps:

| 10: 64-bit negation: -(0x00000001_00000001) = 0xFFFFFFFE_FFFFFFFF, and
|     -(0x00000005_00000000) = 0xFFFFFFFB_00000000 (no borrow from the low part)
        moveq   #10,%d7
        moveq   #1,%d2                  | high
        moveq   #1,%d3                  | low
        neg.l   %d3                     | borrow: X set
        negx.l  %d2
        move.l  %d3,%d1
        moveq   #-1,%d4
        cmp.l   %d4,%d1
        bne     .Lfail
        move.l  %d2,%d1
        moveq   #-2,%d4
        cmp.l   %d4,%d1
        bne     .Lfail
        moveq   #0,%d3
        moveq   #5,%d2
        neg.l   %d3                     | zero low part: X clear
        negx.l  %d2
        move.l  %d2,%d1
        moveq   #-5,%d4
        cmp.l   %d4,%d1
        bne     .Lfail

| 11: EXT, SWAP, NOT, CLR on registers
        moveq   #11,%d7
        move.l  #0x12345680,%d1
        ext.w   %d1
        cmp.l   #0x1234FF80,%d1
        bne     .Lfail
        ext.l   %d1
        cmp.l   #0xFFFFFF80,%d1
        bne     .Lfail
        swap    %d1
        cmp.l   #0xFF80FFFF,%d1
        bne     .Lfail
        not.w   %d1
        cmp.l   #0xFF800000,%d1
        bne     .Lfail
        move.l  #0x123456FF,%d1
        clr.b   %d1
        cmp.l   #0x12345600,%d1
        bne     .Lfail

| 12: NBCD and TST
        moveq   #12,%d7
        moveq   #1,%d1
        move.w  #0x0004,%ccr            | X clear, Z set
        nbcd    %d1
        bcc     .Lfail
        cmp.b   #0x99,%d1
        bne     .Lfail
        moveq   #0,%d2
        tst.l   %d2
        bne     .Lfail

| 13: TAS on a byte in work RAM
        moveq   #13,%d7
        lea     MOVE_SELFTEST_SCRATCH,%a0
        clr.b   (%a0)
        tas     (%a0)
        bne     .Lfail
        moveq   #0,%d1
        move.b  (%a0),%d1
        cmp.b   #0x80,%d1
        bne     .Lfail

| 14: MOVE to CCR, MOVE from SR
        moveq   #14,%d7
        move.w  #0x001A,%ccr            | X N V
        move.w  %sr,%d1
        and.w   #0x001F,%d1
        cmp.w   #0x001A,%d1
        bne     .Lfail

| 15: CHK within bounds
        moveq   #15,%d7
        tst.b   MOVE_SELFTEST_SINGLE_SP
        bne.s   .Lpass
        move.l  #0xFFFF0005,%d1         | low word 5
        moveq   #5,%d2
        chk     %d2,%d1                 | 0 <= 5 <= 5: no trap

.Lpass:
        move.w  #0x600D,MOVE_SELFTEST_RESULT
        clr.l   MOVE_SELFTEST_RESULT+2
        bra.s   .Ldone
.Lfail:
        add.w   #0xBA00,%d7
        move.w  %d7,MOVE_SELFTEST_RESULT
        move.l  %d1,MOVE_SELFTEST_RESULT+2
.Ldone:
        movem.l (%sp)+,%d0-%d7/%a0-%a6
        move.w  (%sp)+,%sr
        rts

| ---- helpers ------------------------------------------------------------------

| D0 += 3, then the inner routine through JSR (An).
.Lcall_outer:
        addq.l  #3,%d0
        lea     .Lcall_inner(%pc),%a2
        jsr     (%a2)
        rts
.Lcall_inner:
        add.l   #0x100,%d0
        rts

| D0 = 3 * the long argument, through two locals of a LINK frame.
.Lframe_triple:
        link    %a6,#-8
        move.l  8(%a6),%d0
        move.l  %d0,-4(%a6)
        add.l   %d0,%d0
        move.l  %d0,-8(%a6)
        move.l  -4(%a6),%d0
        add.l   -8(%a6),%d0
        unlk    %a6
        rts

| D0 = 1 + 2 + ... + n (n the long argument), one frame per level.
.Lsum:
        link    %a6,#0
        move.l  8(%a6),%d0
        beq.s   .Lsum_end
        subq.l  #1,%d0
        move.l  %d0,-(%sp)
        bsr.s   .Lsum
        addq.l  #4,%sp
        add.l   8(%a6),%d0
.Lsum_end:
        unlk    %a6
        rts

.Lwords:
        .word   0xFFFF, 0x0001, 0x8000
        .even
