/* The end-to-end cartridge: 32 KiB of ROM.
 *   $0000-$01FF  vectors and header (game.s, .vectors)
 *   $0200-$5FFF  code: game.s first, then the self-check routines; the step
 *                module covers this span densely
 *   $6000-$67FF  data (.cartdata; game.s computes DMA sources from $6000)
 *   $6800-$68FF  the work-RAM routine as loaded; it runs at $FF8000
 *   $6900-$7FFF  zero
 */
ENTRY(_start)
SECTIONS
{
  .vectors 0x0000 : { KEEP(*(.vectors)) }
  ASSERT(SIZEOF(.vectors) == 0x200, "vectors and header must fill $000-$1FF")
  .text 0x0200 : { *game.o(.text) *(.text) }
  ASSERT(ADDR(.text) + SIZEOF(.text) <= 0x6000, "code passes the dense step span $200-$5FFF")
  .cartdata 0x6000 : { KEEP(*(.cartdata)) }
  ASSERT(SIZEOF(.cartdata) <= 0x800, "data passes $67FF")
  .ramcode 0xFF8000 : AT(0x6800) { KEEP(*(.ramcode)) . = 0x100; }
  .pad 0x6900 : AT(0x6900) { BYTE(0) . = 0x7FFF - 0x6900 + 1; }
  /DISCARD/ : { *(.data) *(.bss) *(.comment) }
}
