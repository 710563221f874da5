| The end-to-end cartridge: a small self-checking program that uses the whole
| machine the way a game does. GNU as, 68000, Motorola operand order:
| m68k-linux-gnu-as -m68000 --register-prefix-optional; linked by e2e_game.ld
| (vectors and header at 0, code from $200, data at CART_DATA, the work-RAM
| routine loaded at RAMCODE_LOAD and run at RAMCODE_RUN).
|
| What it does, in order:
|   start-up   the stack probe (one stack pointer or two, see stack_probe),
|              self-check routines (move_selftest, vdp_selftest,
|              arith_selftest), VDP registers (H40, planes A and B,
|              window, sprites, horizontal interrupt every 8 lines), patterns
|              and palettes by 68000 DMA from ROM, the name tables, the Z80
|              program loaded and released, SRAM enabled, the work-RAM routine
|              copied to RAMCODE_RUN; then display and interrupts on
|   vint       (level 6) frame counter, backdrop band 0 and S/H off, plane A
|              horizontal scroll = frame counter, sprite 0 at the pad-moved
|              position, pad 1 read (up/down/left/right move the sprite one
|              pixel a frame), one PSG tone write
|   hint       (level 4, every 8 lines) next backdrop band colour; from band
|              14 on, shadow/highlight mode for the rest of the frame
|   main loop  waits for the next frame (frames 400-419: polling the Z80
|              mailbox byte, which the core's detector turns into yields;
|              frames 430-439: in a poll loop of TST and BEQ on the flag the
|              vertical interrupt sets; frames 450-459: in STOP, unless
|              SINGLE_SP), runs the work-RAM routine and checks
|              its result, writes the frame counter into SRAM and reads it
|              back, checks at frame 60 that the Z80 program is counting
|
| The program runs on a console too, so that its pictures and RAM can be
| compared with other machines. A few self-checks test where this runtime
| departs from the console on purpose; a console fails them:
|   move_selftest 13   TAS writes its byte back (the console's bus drops the
|                      write cycle of TAS)
|   vdp_selftest 3, 4  CRAM and VSRAM read back with their unused bits clear
|                      (the console fills them from the FIFO)
|   vdp_selftest 10    consecutive status reads alternate bit 2, the toggle
|                      that also flips the HV counter's low byte, and show a
|                      fixed high byte (the console reports the real
|                      horizontal blank, and its unused high bits are not fixed)
| Every other check holds on a console as well.
|
| Verdict: word at RESULT ($FF0020): $0000 while starting, $600D when every
| check so far passed, else $BA00 + n for the last failing check n:
|   1  vdp_selftest did not report $600D       4  work-RAM routine result
|   2  move_selftest did not report $600D      5  SRAM read-back
|   3  arith_selftest did not report $600D     6  Z80 counter still zero at frame 60
|   $BAEE  an unexpected exception was taken

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PSG, 0xC00011
        .equ    PAD1_DATA, 0xA10003
        .equ    PAD1_CTRL, 0xA10009
        .equ    Z80_RAM, 0xA00000
        .equ    Z80_BUSREQ, 0xA11100
        .equ    Z80_RESET, 0xA11200
        .equ    Z80_COUNTER, 0xA01F00   | bumped by the Z80 on every timer-A overflow
        .equ    Z80_MAILBOX, 0xA01FFD   | where sound drivers keep their mailbox
        .equ    SRAM_CTRL, 0xA130F1
        .equ    SRAM_BYTE, 0x200001     | odd-byte SRAM, $200001-$2003FF

| Work-RAM variables
        .equ    FRAME_COUNT, 0xFF0000   | long, +1 per vertical interrupt
        .equ    BAND, 0xFF0004          | word, backdrop band of the current line
        .equ    SPRITE_X, 0xFF0006      | word, screen pixels
        .equ    SPRITE_Y, 0xFF0008      | word
        .equ    PAD_STATE, 0xFF000A     | byte, 1 = pressed: --CBRLDU
        .equ    IDLE_COUNT, 0xFF000C    | long, wait-loop passes
        .equ    RAM_RESULT, 0xFF0010    | word, last result of the work-RAM routine
        .equ    RAM_CALLS, 0xFF0012     | word
        .equ    Z80_SEEN, 0xFF0014      | byte, Z80 counter read at frame 60
        .equ    FAIL_CODE, 0xFF0016     | word, first start-up failure
        .equ    VBL_FLAG, 0xFF0018      | word, set by every vertical interrupt
        .equ    SINGLE_SP, 0xFF001A     | byte, $FF: one stack pointer (stack_probe)
        .equ    FUNC_FORM, 0xFF001B     | byte, $FF: RTE returns to its TRAP (stack_probe)
        .equ    TITLE_FLAG, 0xFF001C    | word, 1 once start-up is done (the "title screen")
        .equ    PROBE_USP, 0xFFD000     | the user stack pointer of stack_probe
        .equ    RESULT, 0xFF0020        | word, the verdict
        .equ    STACK_TOP, 0xFFE000

        .equ    SPRITE_X0, 152
        .equ    SPRITE_Y0, 104
        .equ    RAM_EXPECTED, 5050      | 1 + 2 + ... + 100
        .equ    POLL_FIRST, 400         | frames whose wait polls the Z80 mailbox
        .equ    POLL_END, 420
        .equ    FLAG_FIRST, 430         | frames whose wait polls VBL_FLAG in a two-instruction loop
        .equ    FLAG_END, 440
        .equ    STOP_FIRST, 450         | frames whose wait sleeps in STOP
        .equ    STOP_END, 460

| Fixed data addresses (the linker script places .cartdata at CART_DATA), so
| that the DMA source registers can be computed here.
        .equ    CART_DATA, 0x6000
        .equ    PATTERNS, CART_DATA + 0x000     | 9 tiles
        .equ    PATTERN_WORDS, 9 * 16
        .equ    PALETTES, CART_DATA + 0x200     | 4 x 16 colours
        .equ    Z80_PROGRAM, CART_DATA + 0x300
        .equ    Z80_PROGRAM_BYTES, 0x3D
        .equ    RAMCODE_RUN, 0xFF8000
        .equ    RAMCODE_LOAD, 0x6800
        .equ    RAMCODE_BYTES, 0x100

        .globl  _start

| ---- Vectors and header ------------------------------------------------------
        .section .vectors,"ax"
        .long   STACK_TOP               | initial supervisor stack pointer
        .long   _start                  | reset
        .rept   26
        .long   exception               | 2-27: bus error .. level 3
        .endr
        .long   hint                    | 28: level 4 autovector (horizontal)
        .long   exception               | 29: level 5
        .long   vint                    | 30: level 6 autovector (vertical)
        .rept   15
        .long   exception               | 31-45
        .endr
        .long   probe_skip              | 46: TRAP #14 (stack_probe)
        .long   probe_trap              | 47: TRAP #15 (stack_probe)
        .rept   16
        .long   exception               | 48-63
        .endr

        .org    0x100
        .ascii  "SEGA MEGA DRIVE "
        .org    0x110
        .ascii  "(C)VASK 2026.DEC"
        .org    0x120
        .ascii  "VASKORIN END-TO-END CARTRIDGE"
        .org    0x150
        .ascii  "VASKORIN END-TO-END CARTRIDGE"
        .org    0x180
        .ascii  "GM 00000001-00"
        .org    0x18E
        .word   0                       | checksum (not checked)
        .ascii  "J"
        .org    0x1A0
        .long   0x00000000, 0x00007FFF  | ROM
        .long   0x00FF0000, 0x00FFFFFF  | RAM
        .ascii  "RA"                    | SRAM: battery-backed, odd bytes
        .byte   0xF8, 0x20
        .long   0x00200001, 0x002003FF
        .org    0x1F0
        .ascii  "JUE             "

| ---- Start-up -------------------------------------------------------------------
        .text
_start:
        move.w  #0x2700,sr
        lea     STACK_TOP,sp
        lea     0xFF0000,a0             | clear the variables
        moveq   #0x3F,d0
1:      clr.l   (a0)+
        dbf     d0,1b

        bsr     stack_probe
        jsr     move_selftest
        cmpi.w  #0x600D,0xFFF020
        beq.s   2f
        move.w  #0xBA02,FAIL_CODE
2:
        jsr     vdp_selftest
        cmpi.w  #0x600D,0xFFF000
        beq.s   3f
        move.w  #0xBA01,FAIL_CODE
3:      jsr     arith_selftest
        cmpi.w  #0x600D,0xFFF050
        beq.s   4f
        move.w  #0xBA03,FAIL_CODE
4:
        bsr     fm_voice                | the steady FM voice (see Sound)

        lea     VDP_DATA,a4
        lea     VDP_CTRL,a5
        lea     vdp_registers(pc),a0
        moveq   #VDP_REGISTER_COUNT - 1,d0
4:      move.w  (a0)+,(a5)
        dbf     d0,4b

| Patterns to VRAM $0000, palettes to CRAM 0, by 68000 DMA from ROM.
        move.w  #0x9300 + (PATTERN_WORDS & 0xFF),(a5)
        move.w  #0x9400 + (PATTERN_WORDS >> 8),(a5)
        move.w  #0x9500 + ((PATTERNS >> 1) & 0xFF),(a5)
        move.w  #0x9600 + ((PATTERNS >> 9) & 0xFF),(a5)
        move.w  #0x9700 + ((PATTERNS >> 17) & 0x7F),(a5)
        move.l  #0x40000080,(a5)        | VRAM write $0000, DMA
        move.w  #0x9300 + 64,(a5)
        move.w  #0x9400,(a5)
        move.w  #0x9500 + ((PALETTES >> 1) & 0xFF),(a5)
        move.w  #0x9600 + ((PALETTES >> 9) & 0xFF),(a5)
        move.w  #0x9700 + ((PALETTES >> 17) & 0x7F),(a5)
        move.l  #0xC0000080,(a5)        | CRAM write 0, DMA

| Plane B ($E000, 64 x 32): columns 0-9 tile 2 with priority, 10-19 tile 2
| without, the rest empty (backdrop shows through on the right).
        move.l  #0x60000003,(a5)        | VRAM write $E000
        moveq   #31,d1
5:      moveq   #63,d0
6:      moveq   #0,d2                   | column 63 - d0
        cmpi.w  #63 - 20,d0
        bls.s   7f                      | columns 20-63
        move.w  #0x0002,d2
        cmpi.w  #63 - 10,d0
        bls.s   7f                      | columns 10-19
        move.w  #0x8002,d2              | columns 0-9
7:      move.w  d2,(a4)
        dbf     d0,6b
        dbf     d1,5b

| Plane A ($C000): cell rows 10 and 11 of tile 4 (4-pixel stripes), scrolled.
        move.l  #0x45000003,(a5)        | VRAM write $C500 = $C000 + 10 x 128
        move.w  #127,d0
8:      move.w  #0x0004,(a4)
        dbf     d0,8b

| Window ($A000): cell rows 0 and 1 of tile 3 with priority.
        move.l  #0x60000002,(a5)        | VRAM write $A000
        move.w  #127,d0
9:      move.w  #0x8003,(a4)
        dbf     d0,9b

| Z80: a console grants the bus only to a Z80 out of reset (it powers up in
| reset), so the reset is released first; with the bus requested the Z80 does
| not run yet. Then the program is copied, and a reset pulse with the bus
| handed back starts it at address 0.
        move.w  #0x0100,Z80_BUSREQ
        move.w  #0x0100,Z80_RESET
10:     move.w  Z80_BUSREQ,d0
        andi.w  #0x0100,d0
        bne.s   10b
        lea     Z80_PROGRAM,a0
        lea     Z80_RAM,a1
        move.w  #Z80_PROGRAM_BYTES - 1,d0
11:     move.b  (a0)+,(a1)+
        dbf     d0,11b
        move.w  #0x0000,Z80_RESET
        move.w  #0x0000,Z80_BUSREQ
        move.w  #0x0100,Z80_RESET

| SRAM on; pad 1 TH as output.
        move.b  #1,SRAM_CTRL
        move.b  #0x40,PAD1_CTRL
        move.b  #0x40,PAD1_DATA

| The work-RAM routine: copy it from ROM and check it once.
        lea     RAMCODE_LOAD,a0
        lea     RAMCODE_RUN,a1
        move.w  #RAMCODE_BYTES / 4 - 1,d0
12:     move.l  (a0)+,(a1)+
        dbf     d0,12b

        move.w  #SPRITE_X0,SPRITE_X
        move.w  #SPRITE_Y0,SPRITE_Y
        move.b  #0x9F,PSG               | PSG tone 0 silent until the first vint
        move.w  FAIL_CODE,d0
        bne.s   13f
        move.w  #0x600D,d0
13:     move.w  d0,RESULT

        move.w  #1,TITLE_FLAG
        move.w  #0x8174,(a5)            | display on, vint on, DMA on, V28
        move.w  #0x2300,sr              | levels 4 and 6

| ---- Main loop ------------------------------------------------------------------
main_loop:
        move.l  FRAME_COUNT,d7
        cmpi.l  #POLL_FIRST,d7
        blo.s   1f
        cmpi.l  #POLL_END,d7
        blo.s   2f
        cmpi.l  #FLAG_FIRST,d7
        blo.s   1f
        cmpi.l  #FLAG_END,d7
        blo.s   5f
        cmpi.l  #STOP_FIRST,d7
        blo.s   1f
        cmpi.l  #STOP_END,d7
        bhs.s   1f
        tst.b   SINGLE_SP               | a tier without STOP waits as other frames do
        beq.s   4f
1:      addq.l  #1,IDLE_COUNT           | touches another address: no spin on one word
        cmp.l   FRAME_COUNT,d7
        beq.s   1b
        bra.s   waited
| Frames POLL_FIRST to POLL_END - 1 wait while polling the sound driver's
| mailbox byte, as games do; the core's mailbox detector then ends every line
| inside that read.
2:      clr.w   VBL_FLAG
3:      move.b  Z80_MAILBOX,d0
        tst.w   VBL_FLAG
        beq.s   3b
        bra.s   waited
| Frames STOP_FIRST to STOP_END - 1 sleep in STOP until an interrupt; the
| horizontal ones wake it too, so it goes back to sleep until the frame moves.
4:      stop    #0x2300
        cmp.l   FRAME_COUNT,d7
        beq.s   4b
        bra.s   waited
| Frames FLAG_FIRST to FLAG_END - 1 wait in the tightest poll loop: a TST of
| the flag and a branch back to it, which only an interrupt can end.
5:      clr.w   VBL_FLAG
6:      tst.w   VBL_FLAG
        beq.s   6b
waited:
        jsr     RAMCODE_RUN
        cmpi.w  #RAM_EXPECTED,d0
        beq.s   2f
        move.w  #0xBA04,RESULT
2:      move.b  FRAME_COUNT+3,d0
        move.b  d0,SRAM_BYTE
        cmp.b   SRAM_BYTE,d0
        beq.s   3f
        move.w  #0xBA05,RESULT
3:      cmpi.l  #60,FRAME_COUNT
        bne     main_loop
        bsr.s   z80_counter
        move.b  d0,Z80_SEEN
        bne     main_loop
        move.w  #0xBA06,RESULT
        bra     main_loop

| SINGLE_SP := $FF when the processor keeps one stack pointer, 0 when S selects
| one of two (the 68000 and the step CPU). The tiers with one stack pointer are
| the interpreter and the whole-function form, which do not carry out CHK,
| MOVEP and STOP: the self-check routines and the main loop leave those out
| when SINGLE_SP is set.
| FUNC_FORM := $FF when an RTE goes back to the instruction after its TRAP
| whatever PC the handler left in the frame: the whole-function form, whose
| returns (RTS, RTR, RTE) go back to their call site. move_selftest leaves out
| its computed jumps by return and by register then.
| In supervisor mode with interrupts off; the user stack pointer is left at
| PROBE_USP.
stack_probe:
        lea     PROBE_USP,a0
        move.l  a0,usp
        andi.w  #0xDFFF,sr              | user mode: A7 is now the USP, or still the same A7
        cmpa.l  a0,sp
        sne     SINGLE_SP
        trap    #15                     | back to supervisor mode
        lea     FUNC_FORM,a0
        trap    #14                     | the handler moves the stacked PC past the ST
        st      (a0)
        rts
probe_trap:
        move.w  #0x2700,(sp)            | return in supervisor mode, interrupts off
        rte
probe_skip:
        addq.l  #2,2(sp)
        rte

| d0.b := the Z80's counter byte, read with the Z80 bus held.
z80_counter:
        move.w  #0x0100,Z80_BUSREQ
1:      move.w  Z80_BUSREQ,d0
        andi.w  #0x0100,d0
        bne.s   1b
        move.b  Z80_COUNTER,d0
        move.w  #0x0000,Z80_BUSREQ
        rts

| ---- Interrupts -------------------------------------------------------------------
vint:
        movem.l d0-d1/a0-a1,-(sp)
        addq.l  #1,FRAME_COUNT
        move.w  #1,VBL_FLAG
        lea     VDP_CTRL,a1
        lea     VDP_DATA,a0
        move.w  #0x8C81,(a1)            | S/H off for the top of the frame
        move.w  #0x8711,(a1)            | backdrop: band 0, palette 1 colour 1
        clr.w   BAND
        move.l  #0x78000002,(a1)        | VRAM write $B800: plane A h-scroll
        move.w  FRAME_COUNT+2,(a0)
        move.l  #0x7C000002,(a1)        | VRAM write $BC00: sprite 0
        move.w  SPRITE_Y,d0
        addi.w  #128,d0
        move.w  d0,(a0)
        move.w  #0x0500,(a0)            | 2 x 2 cells, link 0
        move.w  #0x8005,(a0)            | priority, palette 0, tile 5
        move.w  SPRITE_X,d0
        addi.w  #128,d0
        move.w  d0,(a0)

        move.b  #0x40,PAD1_DATA         | TH high: --CBRLDU, 0 = pressed
        nop
        move.b  PAD1_DATA,d0
        not.b   d0
        andi.b  #0x3F,d0
        move.b  d0,PAD_STATE
        move.b  d0,d1
        andi.b  #0x01,d1
        beq.s   1f
        subq.w  #1,SPRITE_Y
1:      move.b  d0,d1
        andi.b  #0x02,d1
        beq.s   2f
        addq.w  #1,SPRITE_Y
2:      move.b  d0,d1
        andi.b  #0x04,d1
        beq.s   3f
        subq.w  #1,SPRITE_X
3:      move.b  d0,d1
        andi.b  #0x08,d1
        beq.s   4f
        addq.w  #1,SPRITE_X
4:
        move.b  FRAME_COUNT+3,d0        | PSG tone 0: period from the frame counter
        andi.b  #0x0F,d0
        ori.b   #0x80,d0
        move.b  d0,PSG
        move.b  #0x08,PSG
        move.b  #0x90,PSG               | tone 0 at full volume
        bsr     psg_tone                | the steady PSG tone (see Sound)
        movem.l (sp)+,d0-d1/a0-a1
        rte

hint:
        move.l  d0,-(sp)
        addq.w  #1,BAND
        move.w  BAND,d0
        andi.w  #3,d0
        addi.w  #0x8711,d0              | palette 1 colours 1-4 in turn
        move.w  d0,VDP_CTRL
        cmpi.w  #14,BAND
        bne.s   1f
        move.w  #0x8C89,VDP_CTRL        | shadow/highlight for the rest of the frame
1:      move.l  (sp)+,d0
        rte

exception:
        move.w  #0xBAEE,RESULT
1:      bra.s   1b

| ---- Sound -------------------------------------------------------------------------
| Two steady tones at frequencies easy to tell apart from each other and from
| the frame-varied tone 0 of vint (782-874 Hz):
|   FM   channel 4 (part II; the Z80 program writes only part I: channel 1's
|        frequency and the timer registers), operator 1 alone at full level,
|        algorithm 7, F-number FM_FNUM in block FM_BLOCK:
|        FM_FNUM x 2^FM_BLOCK x 53,267 / 2^21 = 999.7 Hz. Set up and keyed on
|        during start-up, before the Z80 first runs, with the Z80 bus held.
|   PSG  tone 1 at full volume with period PSG_PERIOD: 3,579,545 / (32 x
|        PSG_PERIOD) = 440.4 Hz, rewritten unchanged by every vint.
        .equ    YM_PART1, 0xA04000      | address port; data at +1
        .equ    YM_PART2, 0xA04002
        .equ    FM_FNUM, 1230
        .equ    FM_BLOCK, 5
        .equ    PSG_PERIOD, 0x0FE

fm_voice:
        move.w  #0x0100,Z80_BUSREQ
1:      move.w  Z80_BUSREQ,d0
        andi.w  #0x0100,d0
        bne.s   1b
        lea     fm_voice_regs(pc),a0
        lea     YM_PART2,a1
        moveq   #FM_VOICE_REG_COUNT - 1,d0
2:      move.b  (a0)+,(a1)              | register
        move.b  (a0)+,1(a1)             | value
        dbf     d0,2b
        move.b  #0x28,YM_PART1          | key on: operator 1 of channel 4
        move.b  #0x14,YM_PART1+1
        move.w  #0x0000,Z80_BUSREQ
        rts

psg_tone:
        move.b  #0xA0 + (PSG_PERIOD & 0x0F),PSG | tone 1: period bits 0-3
        move.b  #(PSG_PERIOD >> 4) & 0x3F,PSG   | period bits 4-9
        move.b  #0xB0,PSG                       | tone 1 at full volume
        rts

| Part II registers of channel 4 (operator 1 at +0), in the order written.
fm_voice_regs:
        .byte   0x30, 0x01              | DT 0, MUL 1
        .byte   0x40, 0x00              | TL 0
        .byte   0x50, 0x1F              | AR 31
        .byte   0x60, 0x00              | no decay
        .byte   0x70, 0x00
        .byte   0x80, 0x0F              | SL 0, RR 15
        .byte   0xB0, 0x07              | algorithm 7, no feedback
        .byte   0xB4, 0xC0              | both sides
        .byte   0xA4, (FM_BLOCK << 3) + (FM_FNUM >> 8)
        .byte   0xA0, FM_FNUM & 0xFF
fm_voice_regs_end:
        .equ    FM_VOICE_REG_COUNT, 10
        .if     fm_voice_regs_end - fm_voice_regs - 2 * FM_VOICE_REG_COUNT
        .error  "FM_VOICE_REG_COUNT does not match the table"
        .endif

| VDP registers, in the order written.
        .even
vdp_registers:
        .word   0x8014                  | horizontal interrupt on
        .word   0x8134                  | display off, vint off, DMA on, V28, mode 5
        .word   0x8230                  | plane A $C000
        .word   0x8328                  | window $A000
        .word   0x8407                  | plane B $E000
        .word   0x855E                  | sprites $BC00
        .word   0x8600
        .word   0x8711                  | backdrop palette 1 colour 1
        .word   0x8800
        .word   0x8900
        .word   0x8A07                  | horizontal interrupt every 8 lines
        .word   0x8B00                  | full-screen scrolling
        .word   0x8C81                  | H40, no shadow/highlight, no interlace
        .word   0x8D2E                  | h-scroll table $B800
        .word   0x8E00
        .word   0x8F02                  | auto-increment 2
        .word   0x9001                  | planes 64 x 32 cells
        .word   0x9100                  | no window columns
        .word   0x9202                  | window on cell rows 0-1
vdp_registers_end:
        .equ    VDP_REGISTER_COUNT, 19
        .if     vdp_registers_end - vdp_registers - 2 * VDP_REGISTER_COUNT
        .error  "VDP_REGISTER_COUNT does not match the table"
        .endif

| ---- Work-RAM routine (run at RAMCODE_RUN) -----------------------------------------
        .section .ramcode,"ax"
ram_routine:                            | d0.w := 1 + 2 + ... + 100; counts its calls
        moveq   #0,d0
        moveq   #100,d1
1:      add.w   d1,d0
        subq.w  #1,d1
        bne.s   1b
        move.w  d0,RAM_RESULT
        addq.w  #1,RAM_CALLS
        rts

| ---- Data (at CART_DATA) --------------------------------------------------------------
        .section .cartdata,"a"
        .org    PATTERNS - CART_DATA
        .rept   8                       | tile 0: transparent
        .long   0x00000000
        .endr
        .rept   8                       | tile 1: colour 1
        .long   0x11111111
        .endr
        .rept   8                       | tile 2: colour 2
        .long   0x22222222
        .endr
        .rept   8                       | tile 3: colour 3
        .long   0x33333333
        .endr
        .rept   8                       | tile 4: 4-pixel stripes of colour 4
        .long   0x44440000
        .endr
        .rept   32                      | tiles 5-8: the 2 x 2 sprite, colour 5
        .long   0x55555555
        .endr

        .org    PALETTES - CART_DATA
        .word   0x0000, 0x000E, 0x00E0, 0x0E00, 0x0EEE, 0x00EE, 0, 0   | palette 0
        .word   0, 0, 0, 0, 0, 0, 0, 0
        .word   0x0000, 0x0008, 0x0080, 0x0800, 0x0088, 0, 0, 0        | palette 1: bands
        .word   0, 0, 0, 0, 0, 0, 0, 0
        .rept   32                                                     | palettes 2, 3
        .word   0
        .endr

| The Z80 program, hand-assembled. It runs YM2612 timer A with load $300
| ((1024 - $300) x 1008 master cycles, about 3.5 overflows a frame), and on
| every overflow bumps its counter at $1F00, writes it to register $A0
| (channel 1 frequency, low byte) and clears the overflow flag.
        .org    Z80_PROGRAM - CART_DATA
z80_program:
        .byte   0xF3                    | 00 di
        .byte   0x31, 0x00, 0x1F        | 01 ld sp,$1F00
        .byte   0xFD, 0x21, 0x00, 0x40  | 04 ld iy,$4000
        .byte   0xFD, 0x36, 0x00, 0x24  | 08 ld (iy+0),$24   timer A, high 8 bits
        .byte   0xFD, 0x36, 0x01, 0xC0  | 0C ld (iy+1),$C0
        .byte   0xFD, 0x36, 0x00, 0x25  | 10 ld (iy+0),$25   timer A, low 2 bits
        .byte   0xFD, 0x36, 0x01, 0x00  | 14 ld (iy+1),$00
        .byte   0xFD, 0x36, 0x00, 0x27  | 18 ld (iy+0),$27
        .byte   0xFD, 0x36, 0x01, 0x15  | 1C ld (iy+1),$15   run A, flag A on, clear flag A
        .byte   0xFD, 0x7E, 0x00        | 20 loop: ld a,(iy+0)   status
        .byte   0xE6, 0x01              | 23 and $01
        .byte   0x28, 0xF9              | 25 jr z,loop
        .byte   0x21, 0x00, 0x1F        | 27 ld hl,$1F00
        .byte   0x34                    | 2A inc (hl)
        .byte   0x7E                    | 2B ld a,(hl)
        .byte   0xFD, 0x36, 0x00, 0xA0  | 2C ld (iy+0),$A0
        .byte   0xFD, 0x77, 0x01        | 30 ld (iy+1),a
        .byte   0xFD, 0x36, 0x00, 0x27  | 33 ld (iy+0),$27
        .byte   0xFD, 0x36, 0x01, 0x15  | 37 ld (iy+1),$15   clear flag A, keep running
        .byte   0x18, 0xE3              | 3B jr loop
z80_program_end:
        .if     z80_program_end - z80_program - Z80_PROGRAM_BYTES
        .error  "Z80_PROGRAM_BYTES does not match the program"
        .endif
