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
|   $007020  the battle mode, entered from the main loop when pad 1 holds
|            Start and Right and nothing else: with interrupts masked, the battle's VDP registers,
|            VRAM, CRAM, VSRAM and work-RAM spans copied from the data
|            kd2_battle_data writes (its ROM tables at their own addresses),
|            the display and vertical interrupt on, then the battle routine
|            called at $003BB0, which in this mode never returns: it idles,
|            woken by each vertical interrupt
|   $04913E  the password screen opens; $049708 it reads the entered
|            password; $049908 it took one, $049926 it refused it; $058EF2
|            it shows one; the password table at $049F8A (our own strings).
|            Run by PASSWORD_SCENARIO ($FF0032), cleared as it starts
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
        .equ    PASSWORD_SCENARIO, 0xFF0032 | word, the password screen's scene (0 none)
        .equ    BATTLE_MODE, 0xFF0034   | word, 1 once the battle mode runs
        .equ    PALETTE_RAM, 0xFF0040   | 32 bytes, unpacked palette
        .equ    RAM_RTS, 0xFF0070       | the RTS kept in work RAM
        .equ    STACK_TOP, 0xFFFFFE
| The stage record the battle code keeps
        .equ    STAGE_POINTER, 0xFF0278 | long, the current stage record
        .equ    STAGE_MODE, 0xFF027C    | byte
        .equ    STAGE_NUMBER, 0xFF027D  | byte
        .equ    STAGE_RECORD, 0xFF0292  | mode, stage, last-stage flag, map byte
        .equ    BATTLE_RESULT, 0xFF9C86 | byte, 1 = won
| The password screen
        .equ    PASSWORD_FRAME, 0xFF0100 | the screen's record; the shown stage at +8
        .equ    PASSWORD_ENTERED, 0xFFE458 | 6 bytes, the entered password
        .equ    PASSWORD_LENGTH, 0xFFE45E  | byte, its length
        .equ    PASSWORD_KIND, 0xFFE463    | byte, 2 = a stage password
        .equ    PASSWORD_ENTRY, 0xFFE464   | byte, the table entry + 1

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
        .globl  password_open, password_read, password_ok, password_bad, password_table, password_show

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
        cmpi.b  #0x88,d0                | Start and Right alone: the battle mode
        beq.w   battle_mode
        moveq   #1,d0
        moveq   #6,d2
        lea     PAD2_DATA,a0
        jsr     pad_read
        tst.w   SCENARIO
        beq.s   10f
        jsr     stage_start
10:     tst.w   PASSWORD_SCENARIO
        beq.s   11f
        jsr     password_scene
11:     move.w  #OVERLAY_N,d0
        jsr     OVERLAY_RUN
        cmpi.w  #OVERLAY_EXPECTED,d1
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
        tst.w   BATTLE_MODE
        bne.s   battle_idle
        move.b  4(a0),BATTLE_RESULT
        rts

battle_idle:
        move.w  #0x2000,sr
1:      stop    #0x2000
        bra.s   1b

| ---- The battle mode -----------------------------------------------------------------
        .org    0x7020
battle_mode:
        move.w  #0x2700,sr
        move.w  #1,BATTLE_MODE
        lea     VDP_DATA,a4
        lea     VDP_CTRL,a5
        move.w  #0x8104,(a5)            | display off while the copies load
| Registers 0-23 but 1 as the battle has them.
        lea     battle_registers,a0
        moveq   #0,d0
1:      move.w  d0,d1
        lsl.w   #8,d1
        move.b  (a0)+,d1
        ori.w   #0x8000,d1
        cmpi.w  #1,d0
        beq.s   2f
        move.w  d1,(a5)
2:      addq.w  #1,d0
        cmpi.w  #24,d0
        bcs.s   1b
        move.w  #0x8F02,(a5)            | auto-increment 2 for the copies
| VRAM spans: address, words less 1, the words; $FFFF ends.
        lea     battle_vram,a0
3:      move.w  (a0)+,d0
        cmpi.w  #0xFFFF,d0
        beq.s   5f
        move.w  (a0)+,d2
        moveq   #0,d1
        move.w  d0,d1
        andi.w  #0x3FFF,d1
        ori.w   #0x4000,d1              | VRAM write, address bits 13-0
        swap    d1
        move.w  d0,d1
        rol.w   #2,d1
        andi.w  #3,d1                   | address bits 15-14
        move.l  d1,(a5)
4:      move.w  (a0)+,(a4)
        dbf     d2,4b
        bra.s   3b
5:      move.l  #0xC0000000,(a5)        | CRAM write 0
        lea     battle_cram,a0
        moveq   #63,d2
6:      move.w  (a0)+,(a4)
        dbf     d2,6b
        move.l  #0x40000010,(a5)        | VSRAM write 0
        lea     battle_vsram,a0
        moveq   #39,d2
7:      move.w  (a0)+,(a4)
        dbf     d2,7b
| Work-RAM spans: offset, words less 1, the words; $FFFF ends.
        lea     battle_ram,a0
8:      move.w  (a0)+,d0
        cmpi.w  #0xFFFF,d0
        beq.s   10f
        move.w  (a0)+,d2
        moveq   #0,d1
        move.w  d0,d1
        movea.l #0xFF0000,a1
        adda.l  d1,a1
9:      move.w  (a0)+,(a1)+
        dbf     d2,9b
        bra.s   8b
10:     moveq   #0,d1
        move.b  battle_registers + 1,d1
        ori.w   #0x8120,d1              | display as the battle has it, vertical interrupt on
        move.w  d1,(a5)
        jmp     battle_call

| ---- The password screen (saved progress's program counters) ----------------------
| PASSWORD_SCENARIO 1 shows mode 1 stage 3's password the way the game does
| (stage record of stage 2, the stage word 3 at 8(A6), A0 at the table's
| string, then the routine at $058EF2); 2 opens the screen ($04913E), reads
| the entered password at $049708 (the bytes at $FFE458, their count at
| $FFE45E), looks it up in the table and, on a match, marks it ($FFE463 = 2,
| $FFE464 = entry + 1) at $049908 and starts the stage through $006F9A with
| D0 = mode and D1 = stage; no match goes to $049926.
        .section .password,"ax"
        .org    0x13E
password_open:
        rts

        .org    0x708
password_read:
        rts

        .org    0x908
password_ok:
        rts

        .org    0x926
password_bad:
        rts

| Big-endian offsets from the table's start to zero-ended strings, one per
| entry (mode 0: 0-7, mode 1: 8-52, mode 3: 53-62, 4: 63-72, 5: 73-82,
| 6: 83-92); the strings are this program's own.
        .org    0xF8A
password_table:
        .word   pw_0 - password_table
        .word   pw_1 - password_table
        .word   pw_2 - password_table
        .word   pw_3 - password_table
        .word   pw_4 - password_table
        .word   pw_5 - password_table
        .word   pw_6 - password_table
        .word   pw_7 - password_table
        .word   pw_8 - password_table
        .word   pw_9 - password_table
        .word   pw_10 - password_table
        .word   pw_11 - password_table
        .word   pw_12 - password_table
        .word   pw_13 - password_table
        .word   pw_14 - password_table
        .word   pw_15 - password_table
        .word   pw_16 - password_table
        .word   pw_17 - password_table
        .word   pw_18 - password_table
        .word   pw_19 - password_table
        .word   pw_20 - password_table
        .word   pw_21 - password_table
        .word   pw_22 - password_table
        .word   pw_23 - password_table
        .word   pw_24 - password_table
        .word   pw_25 - password_table
        .word   pw_26 - password_table
        .word   pw_27 - password_table
        .word   pw_28 - password_table
        .word   pw_29 - password_table
        .word   pw_30 - password_table
        .word   pw_31 - password_table
        .word   pw_32 - password_table
        .word   pw_33 - password_table
        .word   pw_34 - password_table
        .word   pw_35 - password_table
        .word   pw_36 - password_table
        .word   pw_37 - password_table
        .word   pw_38 - password_table
        .word   pw_39 - password_table
        .word   pw_40 - password_table
        .word   pw_41 - password_table
        .word   pw_42 - password_table
        .word   pw_43 - password_table
        .word   pw_44 - password_table
        .word   pw_45 - password_table
        .word   pw_46 - password_table
        .word   pw_47 - password_table
        .word   pw_48 - password_table
        .word   pw_49 - password_table
        .word   pw_50 - password_table
        .word   pw_51 - password_table
        .word   pw_52 - password_table
        .word   pw_53 - password_table
        .word   pw_54 - password_table
        .word   pw_55 - password_table
        .word   pw_56 - password_table
        .word   pw_57 - password_table
        .word   pw_58 - password_table
        .word   pw_59 - password_table
        .word   pw_60 - password_table
        .word   pw_61 - password_table
        .word   pw_62 - password_table
        .word   pw_63 - password_table
        .word   pw_64 - password_table
        .word   pw_65 - password_table
        .word   pw_66 - password_table
        .word   pw_67 - password_table
        .word   pw_68 - password_table
        .word   pw_69 - password_table
        .word   pw_70 - password_table
        .word   pw_71 - password_table
        .word   pw_72 - password_table
        .word   pw_73 - password_table
        .word   pw_74 - password_table
        .word   pw_75 - password_table
        .word   pw_76 - password_table
        .word   pw_77 - password_table
        .word   pw_78 - password_table
        .word   pw_79 - password_table
        .word   pw_80 - password_table
        .word   pw_81 - password_table
        .word   pw_82 - password_table
        .word   pw_83 - password_table
        .word   pw_84 - password_table
        .word   pw_85 - password_table
        .word   pw_86 - password_table
        .word   pw_87 - password_table
        .word   pw_88 - password_table
        .word   pw_89 - password_table
        .word   pw_90 - password_table
        .word   pw_91 - password_table
        .word   pw_92 - password_table
pw_0:   .asciz  "DOZ"
pw_1:   .asciz  "KV"
pw_2:   .asciz  "R"
pw_3:   .asciz  "YJUFQB"
pw_4:   .asciz  "FQBMX"
pw_5:   .asciz  "MXIT"
pw_6:   .asciz  "TEP"
pw_7:   .asciz  "AL"
pw_8:   .asciz  "H"
pw_9:   .asciz  "OZKVGR"
pw_10:   .asciz  "VGRCN"
pw_11:   .asciz  "CNYJ"
pw_12:   .asciz  "JUF"
pw_13:   .asciz  "QB"
pw_14:   .asciz  "X"
pw_15:   .asciz  "EPALWH"
pw_16:   .asciz  "LWHSD"
pw_17:   .asciz  "SDOZ"
pw_18:   .asciz  "ZKV"
pw_19:   .asciz  "GR"
pw_20:   .asciz  "N"
pw_21:   .asciz  "UFQBMX"
pw_22:   .asciz  "BMXIT"
pw_23:   .asciz  "ITEP"
pw_24:   .asciz  "PAL"
pw_25:   .asciz  "WH"
pw_26:   .asciz  "D"
pw_27:   .asciz  "KVGRCN"
pw_28:   .asciz  "RCNYJ"
pw_29:   .asciz  "YJUF"
pw_30:   .asciz  "FQB"
pw_31:   .asciz  "MX"
pw_32:   .asciz  "T"
pw_33:   .asciz  "ALWHSD"
pw_34:   .asciz  "HSDOZ"
pw_35:   .asciz  "OZKV"
pw_36:   .asciz  "VGR"
pw_37:   .asciz  "CN"
pw_38:   .asciz  "J"
pw_39:   .asciz  "QBMXIT"
pw_40:   .asciz  "XITEP"
pw_41:   .asciz  "EPAL"
pw_42:   .asciz  "LWH"
pw_43:   .asciz  "SD"
pw_44:   .asciz  "Z"
pw_45:   .asciz  "GRCNYJ"
pw_46:   .asciz  "NYJUF"
pw_47:   .asciz  "UFQB"
pw_48:   .asciz  "BMX"
pw_49:   .asciz  "IT"
pw_50:   .asciz  "P"
pw_51:   .asciz  "WHSDOZ"
pw_52:   .asciz  "DOZKV"
pw_53:   .asciz  "KVGR"
pw_54:   .asciz  "RCN"
pw_55:   .asciz  "YJ"
pw_56:   .asciz  "F"
pw_57:   .asciz  "MXITEP"
pw_58:   .asciz  "TEPAL"
pw_59:   .asciz  "ALWH"
pw_60:   .asciz  "HSD"
pw_61:   .asciz  "OZ"
pw_62:   .asciz  "V"
pw_63:   .asciz  "CNYJUF"
pw_64:   .asciz  "JUFQB"
pw_65:   .asciz  "QBMX"
pw_66:   .asciz  "XIT"
pw_67:   .asciz  "EP"
pw_68:   .asciz  "L"
pw_69:   .asciz  "SDOZKV"
pw_70:   .asciz  "ZKVGR"
pw_71:   .asciz  "GRCN"
pw_72:   .asciz  "NYJ"
pw_73:   .asciz  "UF"
pw_74:   .asciz  "B"
pw_75:   .asciz  "ITEPAL"
pw_76:   .asciz  "PALWH"
pw_77:   .asciz  "WHSD"
pw_78:   .asciz  "DOZ"
pw_79:   .asciz  "KV"
pw_80:   .asciz  "R"
pw_81:   .asciz  "YJUFQB"
pw_82:   .asciz  "FQBMX"
pw_83:   .asciz  "MXIT"
pw_84:   .asciz  "TEP"
pw_85:   .asciz  "AL"
pw_86:   .asciz  "H"
pw_87:   .asciz  "OZKVGR"
pw_88:   .asciz  "VGRCN"
pw_89:   .asciz  "CNYJ"
pw_90:   .asciz  "JUF"
pw_91:   .asciz  "QB"
pw_92:   .asciz  "X"

        .even
| Entry bases and counts of modes 0-6.
mode_bases:
        .byte   0, 8, 0, 53, 63, 73, 83
mode_counts:
        .byte   8, 45, 0, 10, 10, 10, 10

password_scene:
        movem.l d0-d4/a0-a2/a6,-(sp)
        move.w  PASSWORD_SCENARIO,d0
        clr.w   PASSWORD_SCENARIO
        cmpi.w  #1,d0
        beq.s   show_password
        cmpi.w  #2,d0
        beq.s   enter_password
        bra.w   password_done

show_password:
        jsr     password_open
        move.l  #STAGE_RECORD,STAGE_POINTER
        move.b  #1,STAGE_MODE
        move.b  #2,STAGE_NUMBER
        move.b  #1,STAGE_RECORD
        move.b  #2,STAGE_RECORD + 1
        lea     PASSWORD_FRAME,a6
        move.w  #3,8(a6)
        lea     password_table(pc),a0
        move.w  2 * 10(a0),d0           | mode 1 stage 3: entry 8 + 2
        lea     0(a0,d0.w),a0
        jsr     password_show
        bra.w   password_done

enter_password:
        jsr     password_open
        jsr     password_read
        moveq   #0,d2                   | entry
1:      lea     password_table(pc),a0
        move.w  d2,d0
        add.w   d0,d0
        move.w  0(a0,d0.w),d0
        lea     0(a0,d0.w),a0
        lea     PASSWORD_ENTERED,a1
        moveq   #0,d1
        move.b  PASSWORD_LENGTH,d1
        beq.s   3f
        subq.w  #1,d1
2:      cmpm.b  (a0)+,(a1)+
        bne.s   3f
        dbf     d1,2b
        tst.b   (a0)                    | the whole string
        beq.s   found_password
3:      addq.w  #1,d2
        cmpi.w  #93,d2
        bcs.s   1b
        jsr     password_bad
        bra.s   password_done

found_password:
        move.b  #2,PASSWORD_KIND
        move.b  d2,d0
        addq.b  #1,d0
        move.b  d0,PASSWORD_ENTRY
        jsr     password_ok
        lea     mode_bases(pc),a0
        lea     mode_counts(pc),a1
        moveq   #6,d0                   | the last mode whose base is at most the entry
4:      moveq   #0,d3
        move.b  0(a1,d0.w),d3
        beq.s   5f
        moveq   #0,d4
        move.b  0(a0,d0.w),d4
        cmp.w   d4,d2
        bcc.s   6f
5:      dbf     d0,4b
        bra.s   password_done
6:      move.w  d2,d1
        sub.w   d4,d1
        addq.w  #1,d1                   | stage
        ext.l   d0
        ext.l   d1
        jsr     menu_routine
password_done:
        movem.l (sp)+,d0-d4/a0-a2/a6
        rts

        .section .password_show,"ax"
password_show:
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

| ---- The battle's data ------------------------------------------------------------
        .include "kd2_battle_data.s"
