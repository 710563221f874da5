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
|            backdrop colour (with C held: TITLE_SCENE set, the title menu
|            next frame; with B held: on to the battle screen at $003000,
|            for good), calls the routines at the observer PCs and the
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
|   $003000  the battle screen: no scene and no effects ($001950), then a
|            320 x 224 battle picture (plane B all one tile, plane A the status
|            panel in the right 13 cells, patterns 82-84, CRAM 3, 20 and 50), a
|            world in work RAM (every terrain cell of type 1, block 0 at
|            pattern 82 of palette line 3; world position -64, -64) and the
|            battle routine entered at $001C40 with a row that stays in it,
|            sleeping a frame at a time
|   $009828  decompression: 4(A7) = target, 8(A7) = source: a word n, a
|            method byte, a pad byte, then n bytes, copied
|   $01BD6C-$01DD90  the password screen's routines (each an RTS), the
|            table of our own codes at $01E87E and the scene that drives them
|            (PASSWORD_SCENE, $FF001A), called every frame; while a screen is
|            up the observer calls are skipped
|   $01C9CE-$01CC96  the title menu, entered from the main loop when
|            TITLE_SCENE is set (by C on the pad, or by a test; cleared as
|            it starts): the title scene ($01C9CE), plane-A words $2102 at (13, 3)
|            and $2262 at (31, 17), our own glyphs at tiles $30A-$323, the
|            cursor (sprites 0-3 of tiles $32C/$32D at x 244/323, y 279 + 12
|            x item), then the menu ($01CB30) and its cursor routine ($01CB34,
|            once a frame from $01CB46): Up and Down move TITLE_CURSOR 0..3,
|            wrapping; A (the confirm, CONFIRM_A = 1) on item 3 goes through
|            $01CBC4, $01CC92 and $01CC96 back to the main loop with the
|            code entry screen asked for ($01D7B6 next frame)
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
        .equ    PASSWORD_SCENE, 0xFF001A | word, the password screen's scene (0 none)
        .equ    PASSWORD_INDEX, 0xFF001C | word, the level whose code scene 1 shows
        .equ    SCREEN_STATE, 0xFF001E  | word, 1 the code is shown, 2 a code was entered
        .equ    A_FRAMES, 0xFF0022      | word, frames of A on the entry screen
        .equ    ENTRY_LENGTH, 0xFF0024  | word, D4.w after the entered code was read
        .equ    CONFIRM_A, 0xFF0028     | bytes A, B, C: 1 = the confirm button
        .equ    ENTERED_CODE, 0xFF0036  | the four code bytes entered
        .equ    TITLE_SCENE, 0xFF0040   | word, non-zero: on to the title menu
        .equ    MENU_PAD, 0xFF0042      | word, the title menu's pad of the last frame
        .equ    TITLE_CURSOR, 0xFF00FE  | word, the title menu's item 0..3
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
        .equ    ROW_SCREEN, 16          | the battle screen: never returns
| The battle screen's world (game 1's RAM layout)
        .equ    WORLD_X, 0xFF0204       | words
        .equ    WORLD_Y, 0xFF0206
        .equ    TYPE_1_BLOCKS, 0xFF020A | the block of each quadrant of terrain type 1
        .equ    BLOCK_NAMES, 0xFF060A   | block 0's four name words
        .equ    TERRAIN_MAP, 0xFF7BF8   | 40 x 40 cells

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
        .globl  prompt_point, screen_left, password_shown, password_entered, code_check, code_accepted
        .globl  code_refused, password_table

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
        tst.w   TITLE_SCENE
        beq.s   0f
        jmp     title_screen
0:      tst.w   RAM_JUMP
        beq.s   1f
        jsr     WORK_ROUTINE
1:
| Pad 1 (TH high: - - C B R L D U) into the backdrop colour.
        move.b  #0x40,PAD1_DATA
        nop
        move.b  PAD1_DATA,d1
        not.b   d1
        btst    #5,d1                   | C: the title menu, next frame
        beq.s   1f
        move.w  #1,TITLE_SCENE
1:      btst    #4,d1                   | B: the battle screen
        beq.s   1f
        jsr     battle_screen
1:      andi.b  #0x0F,d1
        move.b  d1,PAD_STATE
        moveq   #0,d2
        move.b  d1,d2
        ori.w   #0x8700,d2
        move.w  d2,(a5)

        tst.w   SCENARIO
        beq.s   2f
        jsr     battle_start
2:      jsr     password_scene
        tst.w   SCREEN_STATE
        bne.s   3f
        jsr     obs_1950
        jsr     obs_1b38
        jsr     obs_1c00
        jsr     obs_5650
        jsr     obs_14070
        jsr     obs_1e024
        jsr     obs_21c00
3:      jsr     forward_routine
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
        btst    #4,6(a0)                | ROW_SCREEN
        bne.w   screen_loop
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

| ---- The battle screen ------------------------------------------------------------
        .org    0x3000
battle_screen:
        jsr     obs_1950                | no scene, no effects
        lea     VDP_DATA,a4
        lea     VDP_CTRL,a5
        move.l  #0xC0060000,(a5)        | CRAM 3: the status panel
        move.w  #0x0EEE,(a4)
        move.l  #0xC0280000,(a5)        | CRAM 20: the native field (line 1, colour 4)
        move.w  #0x0EE0,(a4)
        move.l  #0xC0640000,(a5)        | CRAM 50: the world's terrain (line 3, colour 2)
        move.w  #0x0E00,(a4)
        move.l  #0x4A400000,(a5)        | VRAM $0A40: patterns 82, 83, 84 of colours 2, 3, 4
        move.w  #0x2222,d0
        moveq   #2,d2
1:      moveq   #15,d1
2:      move.w  d0,(a4)
        dbf     d1,2b
        addi.w  #0x1111,d0
        dbf     d2,1b
        move.l  #0x60000003,(a5)        | VRAM $E000: plane B, 64 x 32 of pattern 84, line 1
        move.w  #2047,d1
3:      move.w  #0x2054,(a4)
        dbf     d1,3b
        moveq   #27,d2                  | plane A at $C000: cells 27-39 of rows 27..0, pattern 83
        move.w  #0x4000 + 27 * 128 + 54,d3
4:      move.w  d3,(a5)
        move.w  #3,(a5)
        moveq   #12,d1
5:      move.w  #0x0053,(a4)
        dbf     d1,5b
        subi.w  #128,d3
        dbf     d2,4b
        move.w  #-64,WORLD_X
        move.w  #-64,WORLD_Y
        clr.l   TYPE_1_BLOCKS
        clr.l   BLOCK_NAMES
        clr.l   BLOCK_NAMES + 4
        lea     TERRAIN_MAP,a0
        move.w  #1599,d1
6:      move.b  #1,(a0)+
        dbf     d1,6b
        lea     screen_row(pc),a0
        jsr     battle_call             | never returns
screen_loop:
        stop    #0x2000
        bra.s   screen_loop
screen_row:
        .word   0, 0, 0
        .byte   ROW_SCREEN, 0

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

| ---- The password screen's routines (saved progress's program counters) -----------
        .org    0x1BD6C
prompt_point:                     | the prompt may show
        rts
        .org    0x1BD7C
screen_left:                     | the password screen is left
        rts
        .org    0x1BECC
password_shown:                     | a level's code is shown (A1 at it in the table)
        rts
        .org    0x1C5A4
title_point:                     | the title screen
        rts
        .org    0x1C9CE
clear_1c9ce:
        rts
        .org    0x1CAF6
clear_1caf6:
        rts
        .org    0x1CB0C
clear_1cb0c:
        rts
| ---- The title menu ----------------------------------------------------------------
        .org    0x1CB30
menu_entry:                             | the menu is entered
        moveq   #0,d7
        nop
        .org    0x1CB34
cursor_routine:                         | once a frame
        stop    #0x2000
        move.l  FRAME_COUNT,d0
        cmp.l   LAST_FRAME,d0
        beq.s   cursor_routine
        .org    0x1CB46
cursor_seen:                            | the cursor routine runs
        move.l  d0,LAST_FRAME
        bsr.w   read_menu_pad
        btst    #0,d1
        beq.s   1f
        subq.w  #1,TITLE_CURSOR
        andi.w  #3,TITLE_CURSOR
1:      btst    #1,d1
        beq.s   2f
        addq.w  #1,TITLE_CURSOR
        andi.w  #3,TITLE_CURSOR
2:      bsr.w   draw_cursor
        btst    #4,d1                   | A, the button CONFIRM_A names
        beq.s   cursor_routine
        cmpi.w  #3,TITLE_CURSOR
        bne.s   cursor_routine
        jmp     password_way

        .org    0x1CBC4
password_way:                           | item 3 taken
        jmp     password_way_2
        .org    0x1CC92
password_way_2:
        nop
        nop
        .org    0x1CC96
password_way_3:
        move.w  #2,PASSWORD_SCENE       | the code entry screen, next frame
        jmp     main_loop

title_screen:
        jsr     clear_1c9ce             | the title scene
        lea     VDP_DATA,a4
        lea     VDP_CTRL,a5
        move.l  #0x419A0003,(a5)        | plane A (13, 3)
        move.w  #0x2102,(a4)
        move.l  #0x48BE0003,(a5)        | plane A (31, 17)
        move.w  #0x2262,(a4)
        move.l  #0x61400001,(a5)        | tiles $30A-$323: our glyph
        moveq   #25,d1
1:      lea     title_glyph(pc),a0
        moveq   #7,d2
2:      move.l  (a0)+,(a4)
        dbf     d2,2b
        dbf     d1,1b
        move.l  #0x65800001,(a5)        | tiles $32C, $32D: the cursor
        moveq   #15,d1
3:      move.l  #0xEEEEEEEE,(a4)
        dbf     d1,3b
        move.l  #0xC0200000,(a5)        | CRAM 16-31: line 0's colours
        lea     palette,a0
        moveq   #15,d1
4:      move.w  (a0)+,(a4)
        dbf     d1,4b
        move.b  #1,CONFIRM_A
        clr.b   CONFIRM_A + 1
        clr.b   CONFIRM_A + 2
        clr.w   TITLE_SCENE
        clr.w   TITLE_CURSOR
        clr.w   MENU_PAD
        bsr.s   draw_cursor
        jmp     menu_entry

| Sprites 0-3 (the cursor at TITLE_CURSOR's item), then an empty sprite 4
| that ends the list.
draw_cursor:
        movem.l d0-d2/a0/a4-a5,-(sp)
        lea     VDP_DATA,a4
        lea     VDP_CTRL,a5
        move.w  TITLE_CURSOR,d0
        mulu.w  #12,d0
        addi.w  #279,d0
        move.l  #0x78000002,(a5)        | VRAM $B800: the sprite table
        lea     cursor_sprites(pc),a0
        moveq   #3,d1
1:      move.w  d0,d2
        add.w   (a0)+,d2
        move.w  d2,(a4)
        move.w  (a0)+,(a4)
        move.w  (a0)+,(a4)
        move.w  (a0)+,(a4)
        dbf     d1,1b
        moveq   #3,d1
2:      move.w  #0,(a4)
        dbf     d1,2b
        movem.l (sp)+,d0-d2/a0/a4-a5
        rts

| D1.w = buttons newly pressed: bit 0 Up, 1 Down, 4 A, 5 Start.
read_menu_pad:
        move.b  #0x40,PAD1_DATA
        nop
        move.b  PAD1_DATA,d1            | TH high: - - C B R L D U
        not.b   d1
        andi.w  #0x03,d1
        move.b  #0x00,PAD1_DATA
        nop
        move.b  PAD1_DATA,d2            | TH low: - - S A - - D U
        not.b   d2
        andi.w  #0x30,d2
        or.w    d2,d1
        move.b  #0x40,PAD1_DATA
        move.w  MENU_PAD,d2
        move.w  d1,MENU_PAD
        not.w   d2
        and.w   d2,d1
        rts

        .even
| y offset, size and link, attribute, x of sprites 0-3.
cursor_sprites:
        .word   0, 0x0001, 0x232C, 244
        .word   0, 0x0002, 0x2B2C, 323
        .word   1, 0x0003, 0x032D, 243
        .word   1, 0x0004, 0x0B2D, 322
title_glyph:
        .long   0x00000000, 0x0FFFFFF0, 0x0F0000F0, 0x0F0FF0F0
        .long   0x0F0FF0F0, 0x0F0000F0, 0x0FFFFFF0, 0x00000000

        .org    0x1D7B6
queue_point:                     | the password screen opens
        rts
        .org    0x1DB7E
password_entered:                     | the entered code is read (at $FF0036, its length in D4.w)
        rts
        .org    0x1DB88
password_entered_3:                     | the same for three letters
        rts
        .org    0x1DCE4
entry_left:
        rts
        .org    0x1DCEC
code_check:                     | the entered code is checked
        rts
        .org    0x1DD1A
code_refused:                     | the code was refused
        rts
        .org    0x1DD90
code_accepted:                     | the code was accepted
        rts

        .org    0x1E024
obs_1e024:
        addq.l  #1,OBSERVED_CALLS
        rts

| ---- The password table: four code bytes a level index, our own (8-19 hold
| none; Alien 16's fourth byte 106: no fourth character) ---------------------------
        .org    0x1E87E
password_table:
        .byte   7, 38, 69, 100   | 0
        .byte   20, 51, 82, 9   | 1
        .byte   33, 64, 95, 22   | 2
        .byte   46, 77, 4, 35   | 3
        .byte   59, 90, 17, 48   | 4
        .byte   72, 103, 30, 61   | 5
        .byte   85, 12, 43, 74   | 6
        .byte   98, 25, 56, 87   | 7
        .byte   238, 238, 238, 238   | 8
        .byte   238, 238, 238, 238   | 9
        .byte   238, 238, 238, 238   | 10
        .byte   238, 238, 238, 238   | 11
        .byte   238, 238, 238, 238   | 12
        .byte   238, 238, 238, 238   | 13
        .byte   238, 238, 238, 238   | 14
        .byte   238, 238, 238, 238   | 15
        .byte   238, 238, 238, 238   | 16
        .byte   238, 238, 238, 238   | 17
        .byte   238, 238, 238, 238   | 18
        .byte   238, 238, 238, 238   | 19
        .byte   59, 100, 37, 78   | 20
        .byte   72, 9, 50, 91   | 21
        .byte   85, 22, 63, 0   | 22
        .byte   98, 35, 76, 13   | 23
        .byte   7, 53, 99, 41   | 24
        .byte   20, 66, 8, 54   | 25
        .byte   33, 79, 21, 67   | 26
        .byte   46, 92, 34, 80   | 27
        .byte   59, 1, 47, 93   | 28
        .byte   72, 14, 60, 2   | 29
        .byte   85, 27, 73, 15   | 30
        .byte   98, 40, 86, 28   | 31
        .byte   7, 58, 5, 56   | 32
        .byte   20, 71, 18, 69   | 33
        .byte   33, 84, 31, 82   | 34
        .byte   46, 97, 44, 95   | 35
        .byte   59, 6, 57, 4   | 36
        .byte   72, 19, 70, 17   | 37
        .byte   85, 32, 83, 30   | 38
        .byte   98, 45, 96, 43   | 39
        .byte   7, 63, 15, 71   | 40
        .byte   20, 76, 28, 84   | 41
        .byte   33, 89, 41, 97   | 42
        .byte   46, 102, 54, 6   | 43
        .byte   59, 11, 67, 19   | 44
        .byte   72, 24, 80, 32   | 45
        .byte   85, 37, 93, 45   | 46
        .byte   98, 50, 2, 58   | 47
        .byte   7, 68, 25, 86   | 48
        .byte   20, 81, 38, 99   | 49
        .byte   33, 94, 51, 8   | 50
        .byte   46, 3, 64, 21   | 51
        .byte   59, 16, 77, 34   | 52
        .byte   72, 29, 90, 47   | 53
        .byte   85, 42, 103, 60   | 54
        .byte   98, 55, 12, 73   | 55
        .byte   7, 73, 35, 101   | 56
        .byte   20, 86, 48, 10   | 57
        .byte   33, 99, 61, 23   | 58
        .byte   46, 8, 74, 36   | 59
        .byte   59, 21, 87, 49   | 60
        .byte   72, 34, 100, 62   | 61
        .byte   85, 47, 9, 75   | 62
        .byte   98, 60, 22, 88   | 63
        .byte   7, 78, 45, 12   | 64
        .byte   20, 91, 58, 25   | 65
        .byte   33, 0, 71, 38   | 66
        .byte   46, 13, 84, 51   | 67
        .byte   59, 26, 97, 64   | 68
        .byte   72, 39, 6, 77   | 69
        .byte   85, 52, 19, 90   | 70
        .byte   98, 65, 32, 103   | 71
        .byte   7, 83, 55, 27   | 72
        .byte   20, 96, 68, 40   | 73
        .byte   33, 5, 81, 53   | 74
        .byte   46, 18, 94, 66   | 75
        .byte   59, 31, 3, 79   | 76
        .byte   72, 44, 16, 92   | 77
        .byte   85, 57, 29, 1   | 78
        .byte   98, 70, 42, 14   | 79
        .byte   7, 88, 65, 42   | 80
        .byte   20, 101, 78, 55   | 81
        .byte   33, 10, 91, 68   | 82
        .byte   46, 23, 0, 81   | 83
        .byte   59, 36, 13, 94   | 84
        .byte   72, 49, 26, 3   | 85
        .byte   85, 62, 39, 16   | 86
        .byte   98, 75, 52, 29   | 87
        .byte   7, 93, 75, 57   | 88
        .byte   20, 2, 88, 70   | 89
        .byte   33, 15, 101, 83   | 90
        .byte   46, 28, 10, 96   | 91
        .byte   59, 41, 23, 5   | 92
        .byte   72, 54, 36, 18   | 93
        .byte   85, 67, 49, 31   | 94
        .byte   98, 80, 62, 106   | 95
        .byte   7, 98, 85, 72   | 96

| ---- The password screen ---------------------------------------------------------
| PASSWORD_SCENE 1 shows the code of level PASSWORD_INDEX as the game does
| ($01BECC with A1 at its table entry, then $01BD6C) and keeps the screen up
| until Start ($01BD7C); 2 opens the entry screen ($01D7B6), reads an
| entered code at $01DB7E with A as the
| confirm button, and after three frames of A checks it ($01DCEC), looks it
| up in the table and takes the level ($01DD90, then $001950) or refuses it
| ($01DD1A). Called every frame; while a screen is up the main loop skips
| its observer calls.
        .even
password_scene:
        movem.l d0-d4/a0-a1,-(sp)
        move.w  PASSWORD_SCENE,d0
        clr.w   PASSWORD_SCENE
        cmpi.w  #1,d0
        beq.s   show_screen
        cmpi.w  #2,d0
        beq.w   enter_screen
        move.w  SCREEN_STATE,d0
        cmpi.w  #1,d0
        beq.s   on_prompt_screen
        cmpi.w  #2,d0
        beq.w   on_entry_screen
        bra.w   scene_done

show_screen:
        move.w  PASSWORD_INDEX,d0
        bsr.w   take_level
        lea     password_table,a1
        move.w  d0,d1
        lsl.w   #2,d1
        adda.w  d1,a1
        jsr     password_shown
        jsr     prompt_point
        move.w  #1,SCREEN_STATE
        bra.w   scene_done

on_prompt_screen:
        bsr.w   read_start_a
        btst    #5,d1
        beq.w   scene_done
        jsr     screen_left
        clr.w   SCREEN_STATE
        bra.w   scene_done

enter_screen:
        jsr     queue_point
        move.b  #1,CONFIRM_A
        clr.b   CONFIRM_A + 1
        clr.b   CONFIRM_A + 2
        moveq   #0,d4
        jsr     password_entered
        move.w  d4,ENTRY_LENGTH
        clr.w   A_FRAMES
        move.w  #2,SCREEN_STATE
        bra.w   scene_done

on_entry_screen:
        bsr.w   read_start_a
        btst    #4,d1
        bne.s   1f
        clr.w   A_FRAMES
        bra.w   scene_done
1:      addq.w  #1,A_FRAMES
        cmpi.w  #3,A_FRAMES
        bcs.w   scene_done
        clr.w   SCREEN_STATE
        cmpi.w  #4,ENTRY_LENGTH
        bne.w   scene_done
        jsr     code_check
        lea     password_table,a0
        moveq   #0,d0
2:      cmpi.w  #8,d0
        bcs.s   3f
        cmpi.w  #20,d0
        bcs.s   4f
3:      move.l  (a0),d1
        cmp.l   ENTERED_CODE,d1
        beq.s   5f
4:      addq.l  #4,a0
        addq.w  #1,d0
        cmpi.w  #97,d0
        bcs.s   2b
        jsr     code_refused
        bra.s   scene_done
5:      bsr.s   take_level
        jsr     code_accepted
        jsr     obs_1950                | the level starts
scene_done:
        movem.l (sp)+,d0-d4/a0-a1
        rts

| D0.w = level index: the index, the record pointer and the record's stage.
take_level:
        move.w  d0,STAGE_INDEX
        moveq   #0,d1
        move.w  d0,d1
        mulu.w  #STAGE_RECORD_BYTES,d1
        addi.l  #STAGE_RECORDS,d1
        move.l  d1,STAGE_POINTER
        movea.l d1,a0
        moveq   #0,d2
        move.w  d0,d2
        cmpi.w  #8,d2
        bcs.s   1f
        cmpi.w  #80,d2
        bcc.s   2f
        divu.w  #20,d2
        swap    d2
1:      addq.w  #1,d2
        bra.s   3f
2:      moveq   #0,d2
3:      move.b  d2,(a0)
        rts

| Pad 1 with TH low: D1 bit 5 Start, bit 4 A (1 = pressed).
read_start_a:
        move.b  #0x00,PAD1_DATA
        nop
        move.b  PAD1_DATA,d1
        not.b   d1
        andi.b  #0x30,d1
        move.b  #0x40,PAD1_DATA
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
