/* The synthetic game-1 image: 1,048,576 bytes.
 *   $000000-$0001FF  vectors and header (kd1_synth.s)
 *   $000200-$030FFF  code and its data, at the game's fixed addresses
 *   $031000-$0FFFFF  zero
 */
ENTRY(start)
SECTIONS
{
  .text 0x000000 : { KEEP(*(.text)) }
  ASSERT(SIZEOF(.text) <= 0x31000, "code passes $030FFF")
  ASSERT(start == 0x200 && vint == 0x312 && hint == 0x340, "start and handlers at the game's addresses")
  ASSERT(lz_routine == 0x9828 && forward_routine == 0x30000 && lz_source == 0x1800, "routines at their addresses")
  ASSERT(sum_routine == 0x1700, "the benchmark's loop at $001702")
  ASSERT(obs_1c04 == 0x1C04, "the video PC inside the page-$1C00 routine")
  ASSERT(battle_call == 0x1C40 && battle_return == 0x1C44 && clear_check == 0x28AE, "the battle's call and clear")
  ASSERT(clock_start == 0xA10E && clock_stopped == 0xA13C && clock_out == 0xA162, "the time-out sequence")
  ASSERT(actor_check == 0xC7A6 && actor_crowned == 0xC7B8 && kill_check == 0xD37A, "actors and kills")
  ASSERT(rain_command == 0x11EF4 && command_1 == 0x11FF6 && command_4 == 0x12194 && command_2 == 0x12224,
         "the commands")
  ASSERT(surf_wave == 0x1429E && surf_done == 0x14566 && obs_14070 == 0x14070, "the surf")
  ASSERT(prompt_point == 0x1BD6C && screen_left == 0x1BD7C && password_shown == 0x1BECC, "the prompt's routines")
  ASSERT(password_entered == 0x1DB7E && code_check == 0x1DCEC && code_refused == 0x1DD1A &&
         code_accepted == 0x1DD90, "the password entry's routines")
  ASSERT(password_table == 0x1E87E, "the password table at the game's address")
  .pad 0x031000 : AT(0x031000) { BYTE(0) . = 0x100000 - 0x031000; }
  /DISCARD/ : { *(.data) *(.bss) *(.comment) }
}
