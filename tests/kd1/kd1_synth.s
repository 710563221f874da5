| The synthetic game-1 image: our own small program laid out at the fixed
| addresses the game-1 adapter knows. GNU as, 68000, Motorola operand order:
| m68k-linux-gnu-as -m68000 --register-prefix-optional [--defsym JAPANESE=1];
| linked by kd1_synth.ld. JAPANESE changes a few code words (the language
| code the routine at $030000 loads and the checks of its answer): that image
| is the "Japanese original", run through the kd1jp module's rows there.
|
| Fixed addresses:
|   $000200  start: on to the set-up at $000400: version register read, pad
|            port, VDP registers and palette, the decompression routine at
|            $009828 called with two longs pushed (source, then target), the
|            work-RAM routine copied to $FF8000, the routine at $030000
|            called; then horizontal and vertical interrupts on and the main
|            loop, which sleeps in STOP and after each new frame: calls the
|            work-RAM routine when RAM_JUMP is non-zero, reads pad 1 into the
|            backdrop colour, calls the routines at the observer PCs and the
|            one at $030000 again
|   $000312  level-6 handler: frame counter, a PSG write
|   $000340  level-4 handler (every 8 lines): line counter
|   $001950, $001B38, $001C00 (through $001C04), $005650, $014070, $01E024,
|   $021C00  routines at observed PCs (video PCs; achievement pages $1C00 and
|            $14000) and beside them ($021C00: $1C00 above $020000)
|   $001700  a sum loop (also the benchmark's)
|   $002000  a battle, called by the main loop when SCENARIO is non-zero
|            (cleared as it starts): the stage record of the scenario's row
|            from $FFADDE (74 bytes a stage; the long at $FF002E points at it,
|            the word at $FF0034 holds its index), the kill counter $FF258E
|            cleared, the battle routine called at $001C40 (it returns to
|            $001C44); inside it, by the row: single kills each passing
|            $00D37A, Rain commands at $011EF4, a Tyranno at $FF5F44 checked
|            at $00C7A6 and, crowned, at $00C7B8, the time-out sequence at
|            $00A10E, $00A13C and $00A162, the three commands at $011FF6,
|            $012224 and $012194, the surf at $01429E and $014566; last the
|            clear byte $FF003D set and checked at $0028AE. Scenarios: 1 Hard
|            stage 1 with 100 kills, 100 Rains and a King Tyranno; 2 Back
|            stage 1 with the time-out, the three commands and the surf; any
|            other number runs straight out
|   $009828  decompression: 4(A7) = target, 8(A7) = source: a word n, a
|            method byte, a pad byte, then n bytes, copied
|   $030000  a routine decoded as a forward run: D0.w = (code + $100) * 2
|   $FF8000  work-RAM routine (loaded from ROM): neither module has rows there
|
| Verdict: word at RESULT ($FF0020): $0000 until frame VERDICT_FRAME, then
| $600D when every check passed, else the first failure, after which the
| program jumps to $FF8100 (no rows: the run ends with the missing-operation
| line):
|   $BA01  the routine at $030000      $BA03  fewer than 16 lines a frame
|   $BA02  decompressed bytes differ   $BA04  the sum at $001700
|   $BA05  the version register is not 0
|   $BAEE  an unexpected exception

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PSG_PORT, 0xC00011
        .equ    VERSION_PORT, 0xA10001
        .equ    PAD1_DATA, 0xA10003
        .equ    PAD1_CTRL, 0xA10009

| Work-RAM variables ($FF0000-$FF00FF are cleared at start)
        .equ    VARIABLES, 0xFF0000
        .equ    FRAME_COUNT, 0xFF0000   | long, +1 per vertical interrupt
        .equ    LINE_COUNT, 0xFF0004    | long, +1 per horizontal interrupt
        .equ    LAST_FRAME, 0xFF0008    | long, frame the main loop last saw
        .equ    VERSION, 0xFF000C       | byte, as read from $A10001
        .equ    PAD_STATE, 0xFF000D     | byte, pad 1, 1 = pressed: - - - - R L D U
        .equ    FORWARD_RESULT, 0xFF000E | word, the routine at $030000's answer
        .equ    FAIL_CODE, 0xFF0010     | word, first failure
        .equ    RAM_JUMP, 0xFF0012      | word, non-zero: call the work-RAM routine
        .equ    OBSERVED_CALLS, 0xFF0014 | long, calls of the observed routines
        .equ    SCENARIO, 0xFF0018      | word, the battle to run (1-based; 0 none)
        .equ    RESULT, 0xFF0020        | word, the verdict
        .equ    LZ_TARGET, 0xFF0100     | the decompressed bytes
        .equ    WORK_ROUTINE, 0xFF8000
        .equ    FAIL_PC, 0xFF8100
        .equ    STACK_TOP, 0xFFFFFE
| What the battle code keeps
        .equ    STAGE_POINTER, 0xFF002E | long, the current stage record
        .equ    STAGE_INDEX, 0xFF0034   | word
        .equ    CLEAR_FLAG, 0xFF003D    | byte, 1 = the battle is won
        .equ    STAGE_RECORDS, 0xFFADDE | 97 records of 74 bytes
        .equ    STAGE_RECORD_BYTES, 74
        .equ    KILL_COUNTER, 0xFF258E  | word
        .equ    TYRANNO, 0xFF5F44       | the actor record of slot 1
        .equ    CLOCK_RUNNING, 0xFF7BB4 | long
        .equ    CLOCK_STATE, 0xFF7BC9   | byte
        .equ    ROW_KING, 1             | scenario flags
        .equ    ROW_TIMEOUT, 2
        .equ    ROW_COMMANDS, 4
        .equ    ROW_SURF, 8

        .equ    LZ_BYTES, 24
        .equ    LZ_METHOD, 3
        .equ    SUM_N, 100
        .equ    SUM_EXPECTED, 5050
        .equ    VERDICT_FRAME, 60
        .equ    PASS, 0x600D
        .ifdef  JAPANESE
        .equ    LANGUAGE_CODE, 2
        .else
        .equ    LANGUAGE_CODE, 1
        .endif
        .equ    FORWARD_EXPECTED, (LANGUAGE_CODE + 0x100) * 2

        .globl  start, vint, hint, exception, sum_routine, lz_routine, lz_source, forward_routine
        .globl  obs_1950, obs_1b38, obs_1c00, obs_1c04, obs_5650, obs_14070, obs_1e024, obs_21c00
        .globl  battle_call, battle_return, battle_start, clear_check, clock_start, clock_stopped, clock_out
        .globl  actor_check, actor_crowned, kill_check, rain_command, command_1, command_4, command_2
        .globl  surf_wave, surf_done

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
        .rept   33
        .long   exception               | 31-63
        .endr

        .org    0x100
        .ascii  "SEGA MEGA DRIVE "
        .org    0x110
        .ascii  "(C)VASK 2026.DEC"
        .org    0x120
        .ascii  "VASKORIN SYNTHETIC IMAGE"
        .org    0x150
        .ascii  "VASKORIN SYNTHETIC IMAGE"
        .org    0x180
        .ascii  "GM 00000001-00"
        .org    0x18E
        .word   0                       | checksum (not checked)
        .ascii  "J"
        .org    0x1A0
        .long   0x00000000, 0x000FFFFF  | ROM
        .long   0x00FF0000, 0x00FFFFFF  | RAM
        .org    0x1F0
        .ascii  "J               "

| ---- Start ---------------------------------------------------------------------
        .org    0x200
start:
        move.w  #0x2700,sr
        lea     STACK_TOP,sp
        jmp     setup

| ---- Level 6: vertical blank --------------------------------------------------
        .org    0x312
vint:
        addq.l  #1,FRAME_COUNT
        move.b  #0x9F,PSG_PORT          | channel 0 volume off
        rte

| ---- Level 4: every 8 lines ---------------------------------------------------
        .org    0x340
hint:
        addq.l  #1,LINE_COUNT
        rte

| ---- Unexpected exceptions, failures ------------------------------------------
        .org    0x380
exception:
        move.w  #0xBAEE,RESULT
        jmp     FAIL_PC

| ---- Set-up ----------------------------------------------------------------------
        .org    0x400
setup:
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
        move.l  #0xC0000000,(a5)        | CRAM write 0
        lea     palette(pc),a0
        moveq   #15,d0
3:      move.w  (a0)+,(a4)
        dbf     d0,3b

| The decompression routine, called with the source and the target pushed.
        pea     lz_source
        pea     LZ_TARGET
        jsr     lz_routine
        addq.l  #8,sp
        lea     lz_source + 4,a0
        lea     LZ_TARGET,a1
        moveq   #LZ_BYTES / 2 - 1,d0
4:      cmpm.w  (a0)+,(a1)+
        dbne    d0,4b
        beq.s   5f
        move.w  #0xBA02,FAIL_CODE
5:
| The work-RAM routine: copied, called only on request.
        lea     work_routine(pc),a0
        lea     WORK_ROUTINE,a1
        moveq   #WORK_WORDS - 1,d0
6:      move.w  (a0)+,(a1)+
        dbf     d0,6b

        move.w  #SUM_N,d0
        jsr     sum_routine
        cmpi.w  #SUM_EXPECTED,d1
        beq.s   7f
        move.w  #0xBA04,FAIL_CODE
7:      jsr     forward_routine
        move.w  d0,FORWARD_RESULT
        cmpi.w  #FORWARD_EXPECTED,d0
        beq.s   8f
        tst.w   FAIL_CODE
        bne.s   8f
        move.w  #0xBA01,FAIL_CODE
8:
        move.w  #0x8014,(a5)            | horizontal interrupt on
        move.w  #0x8164,(a5)            | display and vertical interrupt on
        move.w  #0x2000,sr

main_loop:
        stop    #0x2000
        move.l  FRAME_COUNT,d0
        cmp.l   LAST_FRAME,d0
        beq.s   main_loop
        move.l  d0,LAST_FRAME
        tst.w   RAM_JUMP
        beq.s   1f
        jsr     WORK_ROUTINE
1:
| Pad 1 (TH high: - - C B R L D U) into the backdrop colour.
        move.b  #0x40,PAD1_DATA
        nop
        move.b  PAD1_DATA,d1
        not.b   d1
        andi.b  #0x0F,d1
        move.b  d1,PAD_STATE
        moveq   #0,d2
        move.b  d1,d2
        ori.w   #0x8700,d2
        move.w  d2,(a5)

        tst.w   SCENARIO
        beq.s   2f
        jsr     battle_start
2:      jsr     obs_1950
        jsr     obs_1b38
        jsr     obs_1c00
        jsr     obs_5650
        jsr     obs_14070
        jsr     obs_1e024
        jsr     obs_21c00
        jsr     forward_routine
        cmpi.w  #FORWARD_EXPECTED,d0
        beq.s   8f
        tst.w   FAIL_CODE
        bne.s   8f
        move.w  #0xBA01,FAIL_CODE
8:      tst.w   RESULT
        bne.w   main_loop
        cmpi.l  #VERDICT_FRAME,LAST_FRAME
        bcs.w   main_loop
        move.w  FAIL_CODE,d0
        bne.s   9f
        move.w  #0xBA05,d0
        tst.b   VERSION
        bne.s   9f
        move.l  LAST_FRAME,d1
        lsl.l   #4,d1                   | at least 16 lines a frame
        move.w  #0xBA03,d0
        cmp.l   LINE_COUNT,d1
        bhi.s   9f
        move.w  #PASS,RESULT
        bra.w   main_loop
9:      move.w  d0,RESULT
        jmp     FAIL_PC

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
palette:
        .word   0x0000, 0x0002, 0x0004, 0x0006, 0x0008, 0x000A, 0x000C, 0x000E
        .word   0x00E0, 0x00C2, 0x00A4, 0x0086, 0x0E00, 0x0C20, 0x0A40, 0x0EEE
work_routine:
        addq.w  #1,d0
        rts
        .equ    WORK_WORDS, (. - work_routine) / 2

| D0.w = n -> D1.w = 1 + 2 + ... + n (the benchmark's loop: $001702-$001707).
        .org    0x1700
sum_routine:
        moveq   #0,d1
1:      add.w   d0,d1
        subq.w  #1,d0
        bne.s   1b
        rts

| The decompression routine's source block.
        .org    0x1800
lz_source:
        .word   LZ_BYTES
        .byte   LZ_METHOD, 0
        .ascii  "VASKORIN SYNTHETIC LZ 24"

| ---- Routines at observed PCs ----------------------------------------------------
        .org    0x1950
obs_1950:
        addq.l  #1,OBSERVED_CALLS
        rts

        .org    0x1B38
obs_1b38:
        addq.l  #1,OBSERVED_CALLS
        rts

        .org    0x1C00
obs_1c00:
        moveq   #1,d1
        nop
        .org    0x1C04
obs_1c04:
        addq.l  #1,OBSERVED_CALLS
        rts

| ---- A battle (the achievement detector's program counters) ----------------------
        .org    0x1C40
battle_call:
        bsr.w   battle_routine          | returns to $001C44
battle_return:
        rts

        .org    0x2000
battle_start:
        movem.l d0-d2/a0-a2,-(sp)
        move.w  SCENARIO,d0
        clr.w   SCENARIO
        subq.w  #1,d0
        cmpi.w  #SCENARIO_COUNT,d0
        bcc.s   9f
        lsl.w   #3,d0
        lea     scenarios(pc),a0
        adda.w  d0,a0
| The stage record: its first byte is the stage number within its mode.
        move.w  (a0),d0
        move.w  d0,STAGE_INDEX
        mulu.w  #STAGE_RECORD_BYTES,d0
        lea     STAGE_RECORDS,a1
        adda.l  d0,a1
        move.l  a1,STAGE_POINTER
        moveq   #0,d1
        move.w  (a0),d1
        divu.w  #20,d1
        swap    d1
        addq.b  #1,d1
        move.b  d1,(a1)
        clr.w   KILL_COUNTER
        clr.b   CLEAR_FLAG
        jsr     battle_call
9:      movem.l (sp)+,d0-d2/a0-a2
        rts

| A0 = the scenario row.
battle_routine:
        move.w  2(a0),d2                | single kills
        bra.s   2f
1:      addq.w  #1,KILL_COUNTER
        jsr     kill_check
2:      dbf     d2,1b
        move.w  4(a0),d2                | Rain commands
        bra.s   4f
3:      jsr     rain_command
4:      dbf     d2,3b
        btst    #0,6(a0)                | ROW_KING
        beq.s   5f
        lea     TYRANNO,a2
        move.b  #0x33,(a2)
        clr.b   14(a2)
        move.b  #4,15(a2)
        jsr     actor_check
        move.b  #0x4B,14(a2)
        jsr     actor_crowned
5:      btst    #1,6(a0)                | ROW_TIMEOUT
        beq.s   6f
        move.l  #1,CLOCK_RUNNING
        clr.b   CLOCK_STATE
        jsr     clock_start
        clr.l   CLOCK_RUNNING
        jsr     clock_stopped
        move.b  #0xFF,CLOCK_STATE
        jsr     clock_out
6:      btst    #2,6(a0)                | ROW_COMMANDS (the second starts a surf)
        beq.s   7f
        jsr     command_1
        jsr     command_2
        jsr     command_4
7:      btst    #3,6(a0)                | ROW_SURF
        beq.s   8f
        jsr     surf_wave
        jsr     surf_done
8:      move.b  #1,CLEAR_FLAG
        jsr     clear_check
        rts

| Scenario rows: stage index, kills, Rains, flags, pad.
scenarios:
        .word   40, 100, 100
        .byte   ROW_KING, 0
        .word   60, 0, 0
        .byte   ROW_TIMEOUT + ROW_COMMANDS + ROW_SURF, 0
        .equ    SCENARIO_COUNT, (. - scenarios) / 8

        .org    0x28AE
clear_check:
        rts

        .org    0x5650
obs_5650:
        addq.l  #1,OBSERVED_CALLS
        rts

| ---- Decompression ------------------------------------------------------------
        .org    0x9828
lz_routine:
        movem.l d0/a0-a1,-(sp)
        movea.l 16(sp),a1               | target
        movea.l 20(sp),a0               | source
        move.w  (a0),d0
        addq.l  #4,a0
        bra.s   2f
1:      move.b  (a0)+,(a1)+
2:      dbf     d0,1b
        movem.l (sp)+,d0/a0-a1
        rts

        .org    0xA10E
clock_start:
        rts
        .org    0xA13C
clock_stopped:
        rts
        .org    0xA162
clock_out:
        rts
        .org    0xC7A6
actor_check:
        rts
        .org    0xC7B8
actor_crowned:
        rts
        .org    0xD37A
kill_check:
        rts
        .org    0x11EF4
rain_command:
        rts
        .org    0x11FF6
command_1:
        rts
        .org    0x12194
command_4:
        rts
        .org    0x12224
command_2:
        rts

        .org    0x14070
obs_14070:
        addq.l  #1,OBSERVED_CALLS
        rts

        .org    0x1429E
surf_wave:
        rts
        .org    0x14566
surf_done:
        rts

        .org    0x1E024
obs_1e024:
        addq.l  #1,OBSERVED_CALLS
        rts

        .org    0x21C00
obs_21c00:
        addq.l  #1,OBSERVED_CALLS
        rts

| ---- A routine outside the dense rows: a forward run from $030000 ------------------
        .org    0x30000
forward_routine:
        moveq   #LANGUAGE_CODE,d0
        addi.w  #0x0100,d0
        bsr.s   1f
        rts
1:      add.w   d0,d0
        rts
