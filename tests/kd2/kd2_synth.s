| The synthetic game-2 image: our own small program laid out at the fixed
| addresses the game-2 adapter knows. GNU as, 68000, Motorola operand order:
| m68k-linux-gnu-as -m68000 --register-prefix-optional [--defsym ENGLISH=1];
| linked by kd2_synth.ld. ENGLISH changes only the prompt text at $070000,
| outside every code span: that image is the accepted alternate revision.
|
| Fixed addresses:
|   $000738  start: VDP set-up, version register read, pad port set-up, the
|            palette unpacked by the routine at $000FDE, the work-RAM routine
|            copied to $FFE294 and called, the RTS written at $FF0070 by the
|            routine at $000B88 and called; then horizontal and vertical
|            interrupts on and the main
|            loop, which sleeps in STOP and after each new frame reads pad 1
|            through the routine at $0004E0 (A0 = $A10003, D0 = D2 = 0), then
|            pad 2 as the game's ordinary read (A0 = $A10005, D0 = 1, D2 = 6),
|            and calls the work-RAM routine again
|   $00044A  level-6 handler: frame counter, a TRAP #0 taken inside it (its
|            handler counts traps), backdrop band 0, a PSG write (channel 0
|            silent: a timestamped chip write each frame)
|   $00068C  level-4 handler (every 8 lines): line counter, next backdrop band
|   $0004E0  pad read: A0 = data port -> D0.b = SACBRLDU, 1 = pressed
|   $000B88  ram_rts: writes the RTS opcode $4E75 to $FF0070 (the routine
|            game 2's whole-function form counts the entries of)
|   $000FDE  unpack: (A6) = target, 4(A6) = source: a word n, then n bytes
|   $FFE294  work-RAM routine (loaded at $010000, $D46 bytes): D0.w = n ->
|            D1.w = 1 + 2 + ... + n
|   $003A38  a battle, called by the main loop when SCENARIO is non-zero
|            (cleared as it starts): the routine at $006F9A, the stage record
|            of the scenario's row ($FF0278 -> $FF0292, mode and stage at
|            $FF027C), on at $003B1E through the routine at $003C70 (which
|            clears the result byte $FF9C86), the battle routine called at
|            $003BB0 (it returns to $003BB4 with the row's result), out at
|            $003CB2. Scenarios: 1 a won Story (mode 1) stage 12, 2 the same
|            in mode 2; any other number runs straight out
|
| Verdict: word at RESULT ($FF0020): $0000 until frame VERDICT_FRAME, then
| $600D when every check passed, else the first failure:
|   $BA01  work-RAM routine result      $BA03  fewer than 16 lines a frame
|   $BA02  unpacked palette differs     $BA04  traps differ from frames
|   $BAEE  an unexpected exception

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PSG_PORT, 0xC00011
        .equ    VERSION_PORT, 0xA10001
        .equ    PAD1_DATA, 0xA10003
        .equ    PAD2_DATA, 0xA10005
        .equ    PAD1_CTRL, 0xA10009

| Work-RAM variables ($FF0000-$FF00FF are cleared at start)
        .equ    VARIABLES, 0xFF0000
        .equ    FRAME_COUNT, 0xFF0000   | long, +1 per vertical interrupt
        .equ    LINE_COUNT, 0xFF0004    | long, +1 per horizontal interrupt
        .equ    LAST_FRAME, 0xFF0008    | long, frame the main loop last saw
        .equ    BAND, 0xFF000C          | word, backdrop band of the current line
        .equ    PAD_STATE, 0xFF000E     | byte, pad 1, 1 = pressed: SACBRLDU
        .equ    VERSION, 0xFF000F       | byte, as read from $A10001
        .equ    OVERLAY_RESULT, 0xFF0010 | word, the work-RAM routine's answer
        .equ    RTS_CALLS, 0xFF0012     | word, returns from the RTS at $FF0070
        .equ    FAIL_CODE, 0xFF0014     | word, first failure
        .equ    TRAP_COUNT, 0xFF0018    | long, +1 per TRAP #0
        .equ    RESULT, 0xFF0020        | word, the verdict
        .equ    SCENARIO, 0xFF0030      | word, the battle to run (1-based; 0 none)
        .equ    PALETTE_RAM, 0xFF0040   | 32 bytes, unpacked palette
        .equ    RAM_RTS, 0xFF0070       | the RTS kept in work RAM
        .equ    STACK_TOP, 0xFFFFFE
| The stage record the battle code keeps
        .equ    STAGE_POINTER, 0xFF0278 | long, the current stage record
        .equ    STAGE_MODE, 0xFF027C    | byte
        .equ    STAGE_NUMBER, 0xFF027D  | byte
        .equ    STAGE_RECORD, 0xFF0292  | mode, stage, last-stage flag, map byte
        .equ    BATTLE_RESULT, 0xFF9C86 | byte, 1 = won

        .equ    OVERLAY_RUN, 0xFFE294
        .equ    OVERLAY_LOAD, 0x010000
        .equ    OVERLAY_BYTES, 0xD46
        .equ    OVERLAY_N, 100
        .equ    OVERLAY_EXPECTED, 5050
        .equ    PALETTE_BYTES, 32
        .equ    VERDICT_FRAME, 60
        .equ    PASS, 0x600D

        .globl  start, vint, hint, pad_read, ram_rts, unpack, overlay_sum, trap0
        .globl  stage_start, stage_enter, battle_call, battle_return, clear_result, stage_exit, menu_routine

| ---- Vectors and header ------------------------------------------------------
        .text
        .long   STACK_TOP               | initial supervisor stack pointer
        .long   start                   | reset
        .rept   26
        .long   exception               | 2-27: bus error .. level 3
        .endr
        .long   hint                    | 28: level 4 autovector (horizontal)
        .long   exception               | 29: level 5
        .long   vint                    | 30: level 6 autovector (vertical)
        .long   exception               | 31: level 7
        .long   trap0                   | 32: TRAP #0
        .rept   31
        .long   exception               | 33-63
        .endr

        .org    0x100
        .ascii  "SEGA MEGA DRIVE "
        .org    0x110
        .ascii  "(C)VASK 2026.DEC"
        .org    0x120
        .ascii  "VASKORIN 2 SYNTHETIC IMAGE"
        .org    0x150
        .ascii  "VASKORIN 2 SYNTHETIC IMAGE"
        .org    0x180
        .ascii  "GM 00000002-00"
        .org    0x18E
        .word   0                       | checksum (not checked)
        .ascii  "J"
        .org    0x1A0
        .long   0x00000000, 0x0027FFFF  | ROM
        .long   0x00FF0000, 0x00FFFFFF  | RAM
        .org    0x1F0
        .ascii  "J               "

| ---- Unexpected exceptions ---------------------------------------------------
        .org    0x200
exception:
        move.w  #0xBAEE,RESULT
1:      stop    #0x2700
        bra.s   1b

| ---- Level 6: vertical blank --------------------------------------------------
        .org    0x44A
vint:
        addq.l  #1,FRAME_COUNT
        trap    #0                      | a nested exception: its RTE is not this one
        clr.w   BAND
        move.w  #0x8700,VDP_CTRL        | backdrop band 0 for the top line
        move.b  #0x9F,PSG_PORT          | channel 0 volume off
        rte

trap0:
        addq.l  #1,TRAP_COUNT
        rte

| ---- Pad read: A0 = data port of the pad ---------------------------------------
        .org    0x4E0
pad_read:
        move.b  #0x40,(a0)              | TH high: - - C B R L D U
        nop
        nop
        move.b  (a0),d1
        andi.b  #0x3F,d1
        move.b  #0x00,(a0)              | TH low: - - S A 0 0 D U
        nop
        nop
        move.b  (a0),d0
        andi.b  #0x30,d0
        lsl.b   #2,d0
        or.b    d1,d0
        not.b   d0                      | 1 = pressed
        move.b  #0x40,(a0)
        rts

| ---- Level 4: every 8 lines ---------------------------------------------------
        .org    0x68C
hint:
        addq.l  #1,LINE_COUNT
        move.l  d0,-(sp)
        move.w  BAND,d0
        addq.w  #1,d0
        andi.w  #0x000F,d0
        move.w  d0,BAND
        ori.w   #0x8700,d0              | backdrop: colour BAND of palette 0
        move.w  d0,VDP_CTRL
        move.l  (sp)+,d0
        rte

| ---- Start ---------------------------------------------------------------------
        .org    0x738
start:
        move.w  #0x2700,sr
        lea     STACK_TOP,sp
        lea     VARIABLES,a0
        moveq   #0x3F,d0
1:      clr.l   (a0)+
        dbf     d0,1b
        move.b  VERSION_PORT,VERSION
        move.b  #0x40,PAD1_CTRL         | TH is an output
        move.b  #0x40,PAD1_DATA

        lea     VDP_DATA,a4
        lea     VDP_CTRL,a5
        lea     vdp_registers(pc),a0
        moveq   #VDP_REGISTER_COUNT - 1,d0
2:      move.w  (a0)+,(a5)
        dbf     d0,2b

| The palette, unpacked into work RAM and checked against its source, to CRAM.
        lea     unpack_args(pc),a6
        jsr     unpack
        lea     palette_block + 2(pc),a0
        lea     PALETTE_RAM,a1
        moveq   #PALETTE_BYTES / 2 - 1,d0
3:      cmpm.w  (a0)+,(a1)+
        dbne    d0,3b
        beq.s   4f
        move.w  #0xBA02,FAIL_CODE
4:      move.l  #0xC0000000,(a5)        | CRAM write 0
        lea     PALETTE_RAM,a0
        moveq   #PALETTE_BYTES / 2 - 1,d0
5:      move.w  (a0)+,(a4)
        dbf     d0,5b

| The work-RAM routine: copied whole, then called.
        lea     OVERLAY_LOAD,a0
        lea     OVERLAY_RUN,a1
        move.w  #OVERLAY_BYTES / 2 - 1,d0
6:      move.w  (a0)+,(a1)+
        dbf     d0,6b
        move.w  #OVERLAY_N,d0
        jsr     OVERLAY_RUN
        move.w  d1,OVERLAY_RESULT
        cmpi.w  #OVERLAY_EXPECTED,d1
        beq.s   7f
        tst.w   FAIL_CODE
        bne.s   7f
        move.w  #0xBA01,FAIL_CODE
7:
| The RTS the game keeps in work RAM.
        jsr     ram_rts
        jsr     RAM_RTS
        addq.w  #1,RTS_CALLS

        move.w  #0x8014,(a5)            | horizontal interrupt on
        move.w  #0x8164,(a5)            | display and vertical interrupt on
        move.w  #0x2000,sr

main_loop:
        stop    #0x2000
        move.l  FRAME_COUNT,d0
        cmp.l   LAST_FRAME,d0
        beq.s   main_loop
        move.l  d0,LAST_FRAME
        moveq   #0,d0
        moveq   #0,d2
        lea     PAD1_DATA,a0
        jsr     pad_read
        move.b  d0,PAD_STATE
        moveq   #1,d0
        moveq   #6,d2
        lea     PAD2_DATA,a0
        jsr     pad_read
        tst.w   SCENARIO
        beq.s   10f
        jsr     stage_start
10:     move.w  #OVERLAY_N,d0
        jsr     OVERLAY_RUN
        cmpi.w  #OVERLAY_EXPECTED,d1
        beq.s   8f
        tst.w   FAIL_CODE
        bne.s   8f
        move.w  #0xBA01,FAIL_CODE
8:      tst.w   RESULT
        bne.s   main_loop
        cmpi.l  #VERDICT_FRAME,LAST_FRAME
        bcs.s   main_loop
        move.w  FAIL_CODE,d0
        bne.s   9f
        move.w  #0xBA04,d0
        move.l  TRAP_COUNT,d1
        cmp.l   FRAME_COUNT,d1
        bne.s   9f
        move.l  LAST_FRAME,d1
        lsl.l   #4,d1                   | at least 16 lines a frame
        move.w  #PASS,d0
        cmp.l   LINE_COUNT,d1
        bls.s   9f
        move.w  #0xBA03,d0
9:      move.w  d0,RESULT
        bra.w   main_loop

| ---- The RTS kept in work RAM ---------------------------------------------------
        .org    0xB88
ram_rts:
        move.w  #0x4E75,RAM_RTS
        rts

| ---- Unpack: (A6) = target, 4(A6) = source: a word n, then n bytes ------------
        .org    0xFDE
unpack:
        movem.l d0/a0-a1,-(sp)
        movea.l (a6),a1
        movea.l 4(a6),a0
        move.w  (a0)+,d0
        bra.s   2f
1:      move.b  (a0)+,(a1)+
2:      dbf     d0,1b
        movem.l (sp)+,d0/a0-a1
        rts

| ---- Data ----------------------------------------------------------------------
        .even
vdp_registers:
        .word   0x8004                  | mode 1: no horizontal interrupt yet
        .word   0x8104                  | mode 2: display and interrupts off, mode 5
        .word   0x8230                  | plane A at $C000
        .word   0x8334                  | window at $D000
        .word   0x8407                  | plane B at $E000
        .word   0x855C                  | sprites at $B800
        .word   0x8700                  | backdrop colour 0
        .word   0x8A07                  | horizontal interrupt every 8 lines
        .word   0x8B00
        .word   0x8C81                  | H40
        .word   0x8D2F                  | horizontal scroll at $BC00
        .word   0x8F02                  | auto-increment 2
        .word   0x9001                  | planes 64 x 32
        .word   0x9100
        .word   0x9200
        .equ    VDP_REGISTER_COUNT, (. - vdp_registers) / 2

unpack_args:
        .long   PALETTE_RAM             | target
        .long   palette_block           | source
palette_block:
        .word   PALETTE_BYTES
        .word   0x0000, 0x0002, 0x0004, 0x0006, 0x0008, 0x000A, 0x000C, 0x000E
        .word   0x00E0, 0x00C2, 0x00A4, 0x0086, 0x0E00, 0x0C20, 0x0A40, 0x0EEE

| ---- A battle (the achievement detector's program counters) ----------------------
        .org    0x3A38
stage_start:
        movem.l d0/a0,-(sp)
        move.w  SCENARIO,d0
        clr.w   SCENARIO
        subq.w  #1,d0
        cmpi.w  #SCENARIO_COUNT,d0
        bcc.w   stage_exit
        mulu.w  #SCENARIO_BYTES,d0
        lea     scenarios(pc),a0
        adda.w  d0,a0
        jsr     menu_routine
        move.l  #STAGE_RECORD,STAGE_POINTER
        move.b  (a0),STAGE_MODE
        move.b  1(a0),STAGE_NUMBER
        move.b  (a0),STAGE_RECORD
        move.b  1(a0),STAGE_RECORD + 1
        move.b  2(a0),STAGE_RECORD + 2
        move.b  3(a0),STAGE_RECORD + 3
        bra.w   stage_enter

| Scenario rows: mode, stage, last-stage flag, map byte, battle result, pad.
scenarios:
        .byte   1, 12, 0x00, 28, 1, 0
        .byte   2, 12, 0x00, 28, 1, 0
        .equ    SCENARIO_BYTES, 6
        .equ    SCENARIO_COUNT, (. - scenarios) / SCENARIO_BYTES

        .org    0x3B1E
stage_enter:
        jsr     clear_result
        bra.w   battle_call

        .org    0x3BB0
battle_call:
        bsr.w   battle_routine          | returns to $003BB4
battle_return:
        nop
        bra.w   stage_exit

        .org    0x3C70
clear_result:
        clr.b   BATTLE_RESULT
        rts

        .org    0x3CB2
stage_exit:
        movem.l (sp)+,d0/a0
        rts

        .org    0x6F9A
menu_routine:
        rts

        .org    0x7000
battle_routine:
        move.b  4(a0),BATTLE_RESULT
        rts

| ---- The work-RAM routine (runs at $FFE294) ----------------------------------------
        .section .overlay,"ax"
overlay_sum:
        moveq   #0,d1
1:      add.w   d0,d1
        subq.w  #1,d0
        bne.s   1b
        rts

| ---- Prompt text -----------------------------------------------------------------
        .section .prompts,"a"
        .ifdef  ENGLISH
        .ascii  "PRESS START BUTTON"
        .else
        .ascii  "OSHITE START      "
        .endif
        .byte   0
