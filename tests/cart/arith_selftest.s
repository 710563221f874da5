| arith_selftest: exercises the immediate, arithmetic, logic, decimal, multiply
| and divide operations, the shifts and rotates and the bit operations, checks
| its own results and stores a verdict word in work RAM. GNU as, 68000,
| Motorola operand order with %-prefixed registers: m68k-linux-gnu-as -m68000.
|
| Call:    jsr arith_selftest   in supervisor mode (it reads SR with MOVE from
|          SR and restores it on return); needs about 70 bytes of stack
| Result:  word at ARITH_SELFTEST_RESULT ($FFF050):
|            $600D        every step passed
|            $BA00 + n    step n failed (n listed below), later steps not run
|          long at ARITH_SELFTEST_RESULT+2: the value the failing step found
|          ($00000000 on a pass)
| Scratch: ARITH_SELFTEST_SCRATCH ($FFF060-$FFF06F)
| Leaves:  all registers, SR and the stack pointer as they were
| Not covered: the zero-divide trap (it needs a vector that returns).
| Skips:   step 12 when the byte at ARITH_SELFTEST_SINGLE_SP ($FF001A) is
|          non-zero: the caller found one stack pointer, the interpreter tier,
|          which does not carry out MOVEP
|
| Steps:
|   1  a 64-bit addition by ADD.L and ADDX.L carries into the high long
|   2  ADDX keeps Z over a zero part and clears it for a non-zero one
|   3  CMPI.B sets N V C from the difference and keeps X
|   4  MULU and MULS of $FFFF by $FFFF ($FFFE0001 and 1)
|   5  DIVU and DIVS of 100000 and -100000 by 7: remainder and quotient
|   6  DIVU overflow leaves the dividend and sets V and N
|   7  ABCD -(A1),-(A0) over two bytes: $0999 + $0001 = $1000, X clear after
|   8  SBCD -(A1),-(A0) over two bytes: $1000 - $0001 = $0999
|   9  ASL.L #1 sets V; LSR.L by a zero count register keeps the value and
|      clears C; ROL.W #8 swaps the bytes; ROXL.B #1 shifts X in
|  10  ASR.W by a count register of 40 fills with the sign; ASL.W on memory
|  11  BSET, BTST, BCHG (bit number in a register, modulo 8) and BCLR on a
|      memory byte; BSET #31 on a data register
|  12  MOVEP.L to alternate bytes and MOVEP.W back into a low word
|  13  EXG of a data and an address register
|  14  CMPM.B over two equal strings in a DBNE loop
|  15  ORI, ANDI, EORI, ADDI, SUBI, CMPI on a memory word; ORI, EORI, ANDI
|      to CCR
|  16  ADDA.W sign-extends, SUBA.L, CMPA.W against a sign-extended word
|  17  OR, AND, EOR, ADD and SUB between registers and memory

        .equ    ARITH_SELFTEST_RESULT, 0xFFF050
        .equ    ARITH_SELFTEST_SCRATCH, 0xFFF060
        .equ    ARITH_SELFTEST_SINGLE_SP, 0xFF001A
        .globl  arith_selftest
        .globl  ARITH_SELFTEST_RESULT
        .globl  ARITH_SELFTEST_SCRATCH

        .text
        .even
arith_selftest:
        move.w  %sr,-(%sp)
        movem.l %d0-%d7/%a0-%a6,-(%sp)
        lea     ARITH_SELFTEST_SCRATCH,%a5
        moveq   #0,%d6

| 1: 64-bit add
        moveq   #1,%d7
        moveq   #1,%d0                  | high long of $00000001_FFFFFFFF
        moveq   #-1,%d1
        moveq   #0,%d2                  | + $00000000_00000001
        moveq   #1,%d3
        add.l   %d3,%d1
        addx.l  %d2,%d0
        move.l  %d0,%d6
        cmpi.l  #2,%d6
        bne     .Lfail
        move.l  %d1,%d6
        bne     .Lfail

| 2: ADDX and Z
        moveq   #2,%d7
        moveq   #0,%d0
        moveq   #0,%d1
        andi.b  #0xE0,%ccr
        ori.b   #0x04,%ccr              | Z set, X clear
        addx.l  %d1,%d0                 | zero: Z stays
        move.w  %sr,%d6
        bne     .Lfail
        moveq   #1,%d1
        addx.l  %d1,%d0                 | non-zero: Z cleared
        move.w  %sr,%d6
        beq     .Lfail

| 3: CMPI flags
        moveq   #3,%d7
        moveq   #0x7F,%d0
        ori.b   #0x10,%ccr              | X set
        cmpi.b  #0x80,%d0               | $7F - $80: N V C, X kept
        move.w  %sr,%d6
        andi.w  #0x1F,%d6
        cmpi.w  #0x1B,%d6
        bne     .Lfail

| 4: MULU, MULS
        moveq   #4,%d7
        move.l  #0x1234FFFF,%d0
        move.w  #0xFFFF,%d1
        mulu.w  %d1,%d0
        move.l  %d0,%d6
        cmpi.l  #0xFFFE0001,%d6
        bne     .Lfail
        move.l  #0x5678FFFF,%d0
        muls.w  %d1,%d0
        move.l  %d0,%d6
        cmpi.l  #1,%d6
        bne     .Lfail

| 5: DIVU, DIVS
        moveq   #5,%d7
        move.l  #100000,%d0
        divu.w  #7,%d0                  | 14285 remainder 5
        move.l  %d0,%d6
        cmpi.l  #0x000537CD,%d6
        bne     .Lfail
        move.l  #-100000,%d0
        moveq   #7,%d1
        divs.w  %d1,%d0                 | -14285 remainder -5
        move.l  %d0,%d6
        cmpi.l  #0xFFFBC833,%d6
        bne     .Lfail

| 6: DIVU overflow
        moveq   #6,%d7
        move.l  #0x00100000,%d0
        moveq   #1,%d1
        divu.w  %d1,%d0
        move.w  %sr,%d6
        andi.w  #0x0A,%d6               | N and V
        cmpi.w  #0x0A,%d6
        bne     .Lfail
        move.l  %d0,%d6
        cmpi.l  #0x00100000,%d6
        bne     .Lfail

| 7: ABCD over two bytes
        moveq   #7,%d7
        move.l  #0x09990001,(%a5)       | $0999 at +0, $0001 at +2
        lea     2(%a5),%a0
        lea     4(%a5),%a1
        andi.b  #0xE0,%ccr              | X clear
        abcd    -(%a1),-(%a0)
        abcd    -(%a1),-(%a0)
        move.w  %sr,%d6
        andi.w  #0x10,%d6               | no carry out of the top byte
        bne     .Lfail
        move.w  (%a5),%d6
        cmpi.w  #0x1000,%d6
        bne     .Lfail

| 8: SBCD over two bytes
        moveq   #8,%d7
        lea     2(%a5),%a0
        lea     4(%a5),%a1
        andi.b  #0xE0,%ccr
        sbcd    -(%a1),-(%a0)
        sbcd    -(%a1),-(%a0)
        move.w  (%a5),%d6
        cmpi.w  #0x0999,%d6
        bne     .Lfail

| 9: shifts and rotates
        moveq   #9,%d7
        move.l  #0x40000000,%d0
        asl.l   #1,%d0
        move.w  %sr,%d6
        andi.w  #0x02,%d6
        beq     .Lfail
        moveq   #0,%d1
        ori.b   #0x01,%ccr
        lsr.l   %d1,%d0                 | count 0: unchanged, C cleared
        move.w  %sr,%d6
        andi.w  #0x01,%d6
        bne     .Lfail
        move.l  %d0,%d6
        cmpi.l  #0x80000000,%d6
        bne     .Lfail
        move.w  #0x1234,%d0
        rol.w   #8,%d0
        move.w  %d0,%d6
        cmpi.w  #0x3412,%d6
        bne     .Lfail
        moveq   #0,%d0
        ori.b   #0x10,%ccr              | X set
        roxl.b  #1,%d0
        move.l  %d0,%d6
        cmpi.l  #1,%d6
        bne     .Lfail

| 10: ASR by a register count, ASL on memory
        moveq   #10,%d7
        move.l  #0x12348000,%d0
        moveq   #40,%d1
        asr.w   %d1,%d0
        move.l  %d0,%d6
        cmpi.l  #0x1234FFFF,%d6
        bne     .Lfail
        move.w  #0x4000,(%a5)
        asl.w   (%a5)
        move.w  %sr,%d6
        andi.w  #0x02,%d6
        beq     .Lfail
        move.w  (%a5),%d6
        cmpi.w  #0x8000,%d6
        bne     .Lfail

| 11: bit operations
        moveq   #11,%d7
        clr.b   (%a5)
        bset    #3,(%a5)                | was clear: Z
        bne     .Lfail
        btst    #3,(%a5)
        beq     .Lfail
        moveq   #11,%d1                 | 11 mod 8 = 3
        bchg    %d1,(%a5)
        beq     .Lfail
        moveq   #0,%d6
        move.b  (%a5),%d6
        bne     .Lfail
        bset    #3,(%a5)
        bclr    #3,(%a5)
        beq     .Lfail
        moveq   #0,%d0
        bset    #31,%d0
        move.l  %d0,%d6
        cmpi.l  #0x80000000,%d6
        bne     .Lfail

| 12: MOVEP
        moveq   #12,%d7
        tst.b   ARITH_SELFTEST_SINGLE_SP
        bne.s   .Lexg
        clr.l   (%a5)
        clr.l   4(%a5)
        move.l  #0x11223344,%d0
        movep.l %d0,0(%a5)
        move.l  (%a5),%d6
        cmpi.l  #0x11002200,%d6
        bne     .Lfail
        move.l  4(%a5),%d6
        cmpi.l  #0x33004400,%d6
        bne     .Lfail
        move.l  #0xAAAA0000,%d1
        movep.w 4(%a5),%d1
        move.l  %d1,%d6
        cmpi.l  #0xAAAA3344,%d6
        bne     .Lfail

| 13: EXG
.Lexg:
        moveq   #13,%d7
        move.l  #0x13572468,%d0
        movea.l #0x00FF1234,%a1
        exg     %d0,%a1
        move.l  %d0,%d6
        cmpi.l  #0x00FF1234,%d6
        bne     .Lfail
        move.l  %a1,%d6
        cmpi.l  #0x13572468,%d6
        bne     .Lfail

| 14: CMPM loop
        moveq   #14,%d7
        lea     .Lstring(%pc),%a0
        lea     .Lstring2(%pc),%a1
        moveq   #3,%d1
1:      cmpm.b  (%a0)+,(%a1)+
        dbne    %d1,1b
        bne     .Lfail
        move.w  %d1,%d6
        cmpi.w  #0xFFFF,%d6
        bne     .Lfail

| 15: immediate forms on memory and CCR
        moveq   #15,%d7
        move.w  #0x00F0,(%a5)
        ori.w   #0x0F00,(%a5)
        andi.w  #0x0FF0,(%a5)
        eori.w  #0xFFFF,(%a5)
        addi.w  #1,(%a5)
        subi.w  #2,(%a5)
        move.w  (%a5),%d6
        cmpi.w  #0xF00E,(%a5)
        bne     .Lfail
        andi.b  #0xE0,%ccr
        ori.b   #0x1F,%ccr
        eori.b  #0x15,%ccr
        move.w  %sr,%d6
        andi.w  #0x1F,%d6
        cmpi.w  #0x0A,%d6
        bne     .Lfail

| 16: address arithmetic
        moveq   #16,%d7
        movea.l #0x00010000,%a1
        adda.w  #0xFFFF,%a1             | minus 1
        move.l  %a1,%d6
        cmpi.l  #0x0000FFFF,%d6
        bne     .Lfail
        suba.l  #0x0000FFFF,%a1
        move.l  %a1,%d6
        bne     .Lfail
        movea.l #-1,%a2
        move.l  #0x0000FFFF,%d0
        cmpa.w  %d0,%a2
        move.w  %sr,%d6
        andi.w  #0x04,%d6
        beq     .Lfail

| 17: register and memory logic and arithmetic
        moveq   #17,%d7
        move.l  #0x0F0F0F0F,(%a5)
        move.l  #0xF0F00000,%d0
        or.l    %d0,(%a5)               | $FFFF0F0F
        move.l  #0xFF00FF00,%d1
        and.l   (%a5),%d1               | $FF000F00
        eor.l   %d1,(%a5)               | $00FF000F
        add.l   (%a5),%d1               | $FFFF0F0F
        sub.l   %d1,(%a5)               | $00FF000F - $FFFF0F0F = $00FFF100
        move.l  (%a5),%d6
        cmpi.l  #0x00FFF100,%d6
        bne     .Lfail
        move.l  %d1,%d6
        cmpi.l  #0xFFFF0F0F,%d6
        bne     .Lfail

        move.w  #0x600D,ARITH_SELFTEST_RESULT
        clr.l   ARITH_SELFTEST_RESULT+2
        bra.s   .Lout
.Lfail:
        ori.w   #0xBA00,%d7
        move.w  %d7,ARITH_SELFTEST_RESULT
        move.l  %d6,ARITH_SELFTEST_RESULT+2
.Lout:
        movem.l (%sp)+,%d0-%d7/%a0-%a6
        move.w  (%sp)+,%sr
        rts

.Lstring:
        .ascii  "STEP"
.Lstring2:
        .ascii  "STEP"
        .even
