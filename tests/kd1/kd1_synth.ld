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
  .pad 0x031000 : AT(0x031000) { BYTE(0) . = 0x100000 - 0x031000; }
  /DISCARD/ : { *(.data) *(.bss) *(.comment) }
}
