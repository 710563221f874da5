/* The synthetic game-2 image: 2,621,440 bytes.
 *   $000000-$0001FF  vectors and header (kd2_synth.s)
 *   $000200-$00FFFF  code and its data, at the game's fixed addresses
 *   $010000-$010D45  the work-RAM routine as loaded; it runs at $FFE294
 *   $015000-$015FFF  the battle's per-type ROM bytes (kd2_battle_data)
 *   $049000-$04A7FF  the password screen's routines, table and scene
 *   $058EF2          the routine that shows a password
 *   $070000-$0700FF  prompt text (the English variant differs only here)
 *   $070100-$077FFF  zero
 *   $078000-$1EFFFF  the battle's ROM tables at their own addresses, then
 *                    from $180000 its VDP and work-RAM copies (kd2_battle_data)
 *   $1F0000-$27FFFF  zero
 */
ENTRY(start)
SECTIONS
{
  .text 0x000000 : { KEEP(*(.text)) }
  ASSERT(SIZEOF(.text) <= 0x10000, "code passes $00FFFF")
  ASSERT(start == 0x738 && vint == 0x44A && hint == 0x68C, "start and handlers at the game's addresses")
  ASSERT(pad_read == 0x4E0 && ram_rts == 0xB88 && unpack == 0xFDE, "routines at the game's addresses")
  ASSERT(stage_start == 0x3A38 && stage_enter == 0x3B1E && battle_call == 0x3BB0 && battle_return == 0x3BB4,
         "the battle's program counters")
  ASSERT(clear_result == 0x3C70 && stage_exit == 0x3CB2 && menu_routine == 0x6F9A, "the battle's routines")
  .overlay 0xFFE294 : AT(0x010000) { KEEP(*(.overlay)) . = 0xD46; }
  ASSERT(overlay_sum == 0xFFE294, "the work-RAM routine starts its image")
  .battle_low 0x015000 : AT(0x015000) { KEEP(*(.battle_low)) }
  ASSERT(SIZEOF(.battle_low) <= 0x1000, "the battle's low ROM bytes pass $015FFF")
  .password 0x049000 : AT(0x049000) { KEEP(*(.password)) }
  ASSERT(SIZEOF(.password) <= 0x1800, "the password screen passes $04A7FF")
  ASSERT(password_open == 0x4913E && password_read == 0x49708 && password_ok == 0x49908 && password_bad == 0x49926,
         "the password screen's routines")
  ASSERT(password_table == 0x49F8A, "the password table at the game's address")
  .password_show 0x058EF2 : AT(0x058EF2) { KEEP(*(.password_show)) }
  ASSERT(password_show == 0x58EF2, "the routine that shows a password")
  .prompts 0x070000 : AT(0x070000) { KEEP(*(.prompts)) }
  ASSERT(SIZEOF(.prompts) <= 0x100, "prompts pass $0700FF")
  .pad 0x070100 : AT(0x070100) { BYTE(0) . = 0x078000 - 0x070100; }
  .battle 0x078000 : AT(0x078000) { KEEP(*(.battle)) }
  ASSERT(SIZEOF(.battle) <= 0x178000, "the battle's data passes $1EFFFF")
  .tail 0x1F0000 : AT(0x1F0000) { BYTE(0) . = 0x280000 - 0x1F0000; }
  /DISCARD/ : { *(.data) *(.bss) *(.comment) }
}
