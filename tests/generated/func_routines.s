| Routines for the whole-function form's tests (func_routines_test.cpp): each
| runs from the same state through its generated function and through step
| code, and the two must leave the same registers, work RAM and instruction
| count. GNU as, 68000, Motorola operand order:
| m68k-linux-gnu-as -m68000 --register-prefix-optional; linked at 0 and padded
| to 1 MiB (the size of game 1's image, whose form is generated from it too).
|
| `start` is a list of BSR.W, one per routine, in the order of the test's
| table: the test reads the routines' addresses from it, and the generator
| finds them as call targets.

        .equ    RAM, 0xFF0000
        .equ    OUT, 0xFF0100           | results the routines store
        .equ    POLL_FLAG, 0xFF0120     | byte poll_wait waits on until it is 0
        .equ    HOOK_SITE, 0x1000       | listed in func_routines.hooks
        .globl  start

        .text
        .long   0x00FF8000              | initial stack pointer
        .long   start                   | reset
        .rept   30
        .long   0                       | 2-31: none
        .endr
        .long   trap0                   | 32: TRAP #0
        .rept   31
        .long   0                       | 33-63: none
        .endr

        .org    0x100
        .ascii  "SEGA MEGA DRIVE "
        .org    0x120
        .ascii  "VASKORIN WHOLE-FUNCTION ROUTINES"

        .org    0x200
start:
        bsr.w   r_nested                | 0
        bsr.w   r_pop4                  | 1
        bsr.w   r_pop8                  | 2
        bsr.w   r_pop12                 | 3
        bsr.w   r_cpop4                 | 4
        bsr.w   r_cpop8                 | 5
        bsr.w   r_cpop12                | 6
        bsr.w   r_split                 | 7
        bsr.w   r_split2                | 8
        bsr.w   r_tables                | 9
        bsr.w   r_trap                  | 10
        bsr.w   r_loops                 | 11
        bsr.w   r_spin                  | 12: BRA to itself (whole-function form only)
        bsr.w   r_unbalanced            | 13: leaves A7 2 bytes low (whole-function form only)
        bsr.w   r_backward              | 14
        bsr.w   r_spans                 | 15
        bsr.w   r_span24                | 16
        bsr.w   r_poll                  | 17
        bsr.w   r_divide                | 18
        bsr.w   r_divzero               | 19: divides by D1 (whole-function form only, D1 = 0)
        bra.w   start

| ---- nested calls: BSR, JSR abs.L, JSR d16(PC), registers saved and restored

r_nested:
        movem.l d2-d4/a2,-(sp)
        moveq   #1,d2
        bsr     n_level1
        move.l  d2,OUT
        movem.l (sp)+,d2-d4/a2
        rts
n_level1:
        add.l   d2,d2
        jsr     n_level2
        move.l  d2,OUT+4
        rts
n_level2:
        move.l  d2,-(sp)
        addq.l  #3,d2
        jsr     n_level3(pc)
        move.l  d2,OUT+8
        move.l  (sp)+,d3
        rts
n_level3:
        lea     OUT+16,a2
        move.l  d2,(a2)+
        move.l  d3,(a2)+
        mulu    #7,d2
        rts

| ---- callees that pop 4, 8 and 12 bytes beyond their pushes: their RTS
| returns one, two or three levels further out.

r_pop4:
        moveq   #0,d0
        bsr     m4
        addq.l  #1,d0                   | reached: back here from callee4's RTS
        move.l  d0,OUT
        rts
m4:     bsr     callee4
        move.l  #0xDEAD0004,d0          | skipped
        rts
callee4:
        addq.l  #4,sp                   | drops the return address into m4
        moveq   #40,d1
        rts

r_pop8:
        moveq   #0,d0
        bsr     m8a
        addq.l  #2,d0
        move.l  d0,OUT
        rts
m8a:    bsr     m8b
        move.l  #0xDEAD0081,d0          | skipped
        rts
m8b:    bsr     callee8
        move.l  #0xDEAD0082,d0          | skipped
        rts
callee8:
        addq.l  #8,sp
        moveq   #80,d1
        rts

r_pop12:
        moveq   #0,d0
        bsr     m12a
        addq.l  #3,d0
        move.l  d0,OUT
        rts
m12a:   bsr     m12b
        move.l  #0xDEAD0121,d0          | skipped
        rts
m12b:   bsr     m12c
        move.l  #0xDEAD0122,d0          | skipped
        rts
m12c:   bsr     callee12
        move.l  #0xDEAD0123,d0          | skipped
        rts
callee12:
        addq.l  #8,sp
        addq.l  #4,sp
        move.w  #120,d1
        rts

| The same callees through JSR (An) and JSR d8(PC,Xn).
r_cpop4:
        moveq   #0,d0
        bsr     c4
        addq.l  #1,d0
        move.l  d0,OUT
        rts
c4:     lea     callee4(pc),a0
        jsr     (a0)
        move.l  #0xDEADC004,d0          | skipped
        rts

r_cpop8:
        moveq   #0,d0
        bsr     c8a
        addq.l  #2,d0
        move.l  d0,OUT
        rts
c8a:    bsr     c8b
        move.l  #0xDEADC081,d0          | skipped
        rts
c8b:    lea     callee8(pc),a1
        jsr     (a1)
        move.l  #0xDEADC082,d0          | skipped
        rts

r_cpop12:
        moveq   #0,d0
        bsr     c12a
        addq.l  #3,d0
        move.l  d0,OUT
        rts
c12a:   bsr     c12b
        move.l  #0xDEADC121,d0          | skipped
        rts
c12b:   bsr     c12c
        move.l  #0xDEADC122,d0          | skipped
        rts
c12c:   moveq   #0,d2
        jsr     c12_table(pc,d2.w)
        move.l  #0xDEADC123,d0          | skipped
        rts
c12_table:
        bra.w   callee12

| ---- one routine split across functions: its push in one piece, its pop and
| return in a piece that another routine branches into as well.

r_split:
        movem.l d2-d3,-(sp)
        move.l  #0x11,d2
        bra     split_tail
r_split2:
        movem.l d2-d3,-(sp)
        move.l  #0x22,d2
        subq.l  #4,sp                   | a second piece of bookkeeping: 4 more pushed ...
        move.l  d2,(sp)
        addq.l  #4,sp                   | ... and popped before the branch
        bra     split_tail
split_tail:
        add.l   d2,d0
        move.l  d0,OUT
        movem.l (sp)+,d2-d3
        rts

| ---- PC-relative jump tables: word offsets, then a table of branches.

r_tables:
        lea     OUT,a3
        moveq   #2,d6
1:      move.w  d6,d1
        bsr     t_offsets
        move.l  d0,(a3)+
        move.w  d6,d1
        bsr     t_branches
        move.l  d0,(a3)+
        dbf     d6,1b
        rts
t_offsets:                              | d0 := 10 + d1, d1 = 0..2
        add.w   d1,d1
        move.w  t_offset_table(pc,d1.w),d1
        jmp     t_offset_table(pc,d1.w)
t_offset_table:
        .word   t_case0 - t_offset_table
        .word   t_case1 - t_offset_table
        .word   t_case2 - t_offset_table
t_case0:
        moveq   #10,d0
        rts
t_case1:
        moveq   #11,d0
        rts
t_case2:
        moveq   #12,d0
        addq.l  #1,d0
        subq.l  #1,d0
        rts
t_branches:                             | d0 := 20 + d1, d1 = 0..2
        lsl.w   #2,d1
        jmp     t_branch_table(pc,d1.w)
t_branch_table:
        bra.w   t_b0
        bra.w   t_b1
        bra.w   t_b2
t_b0:   moveq   #20,d0
        rts
t_b1:   moveq   #21,d0
        rts
t_b2:   moveq   #22,d0
        rts

| ---- TRAP #0 and its handler's RTE

r_trap:
        moveq   #5,d0
        move.w  #0x2004,sr              | mask 0, Z set going in
        trap    #0
        addq.l  #1,d0                   | back after the TRAP: 5 + 1 + 1
        move.l  d0,OUT
        move.w  sr,OUT+4
        rts
trap0:
        addq.l  #1,d0
        move.w  sr,OUT+6                | inside: the flags of the ADDQ
        ori.w   #0x0300,(sp)            | the stacked SR comes back with the mask at 3
        rte

| ---- local loops: DBF, a conditional branch back, a loop back to the entry

r_loops:
        moveq   #2,d7
        bsr     loop_entry
        rts
loop_entry:
        addq.w  #1,OUT+6
        moveq   #7,d0
        moveq   #0,d1
1:      add.l   d0,d1
        dbf     d0,1b
        move.l  d1,OUT                  | 7 + 6 + ... + 0
        moveq   #0,d2
2:      addq.w  #3,d2
        cmp.w   #30,d2
        blt.s   2b
        move.w  d2,OUT+4
        dbf     d7,loop_entry           | three passes through the entry
        rts

| ---- a routine whose code lies partly below its entry

backward_part:
        addq.l  #5,d0
        move.l  d0,OUT
        rts
r_backward:
        moveq   #1,d0
        bra.s   backward_part

| ---- BRA to itself

r_spin:
        bra.s   r_spin

| ---- a call that leaves the stack two bytes low

r_unbalanced:
        bsr     unbalanced_callee
        rts
unbalanced_callee:
        move.w  d0,-(sp)
        rts

| ---- register-only runs: a span cut after 7 instructions, then one of 4,
| then a run ended by a store; the flags of each step feed the next

r_spans:
        move.l  d0,d3
        add.l   d1,d3
        swap    d3
        ext.l   d2
        lsl.l   #3,d2
        eor.l   d2,d3
        not.w   d3
        mulu    d1,d4                   | the eighth: a second span
        subq.l  #1,d5
        addx.l  d6,d5
        ror.w   #4,d6
        move.l  d3,OUT                  | memory: the run ends
        cmp.l   d0,d1
        scs     d7
        exg     d0,d1
        neg.l   d0
        move.w  sr,d2
        move.l  d0,OUT+4
        move.l  d7,OUT+8
        rts

| One span of 4 instructions and 24 cycles (4 + 8 + 4 + 8).
r_span24:
        moveq   #3,d0
        add.l   d1,d0
        swap    d0
        addq.l  #1,d0
        rts

| ---- a poll loop: TST of memory and a branch back to it

r_poll:
        clr.b   POLL_FLAG
        bsr.s   poll_wait
        rts
poll_wait:
        tst.b   POLL_FLAG
        bne.s   poll_wait
        rts

| ---- divisions by a register: the zero check of the whole-function form

r_divide:
        moveq   #7,d1
        divs    d1,d0
        divu    d1,d2
        rts
r_divzero:
        divs    d1,d0
        rts

| ---- a hook site (a line-F word that begins a function)
        .org    HOOK_SITE
        .word   0xF123
        rts

        .org    0xFFFFE
        .word   0
