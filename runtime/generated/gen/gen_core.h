// Generator core: which addresses get rows, translation of one row, and the
// writer of a module's 32 step source files and its data file.
//
// Sections: images (gen_image.cpp); module table (gen_modules.cpp); rows
// (gen_rows.cpp); output (gen_output.cpp); listing text (gen_disasm.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/cpu/m68k_decode.h"
#include "runtime/machine/rom_image.h"

// ---- gen_image.cpp: byte sources ------------------------------------------

// Guest bytes the generator reads: a file loaded at a base address, or a
// sparse set of words (the row-list form). Bytes outside read $FF.
struct GenImage {
  uint32_t base;                      // guest address of bytes[0]
  std::vector<uint8_t> bytes;         // file form
  std::map<uint32_t, uint8_t> sparse; // row-list form (used when non-empty)
  RomImage view;                      // decoder view (fetch callback over this record)
};

// Loads a file at base (at most up to the end of the 24-bit space). 1, or 0
// with "gen: ..." on stderr.
int gen_image_load(GenImage* img, const char* path, uint32_t base);
// Loads a cartridge image at 0 through the ROM reader (size and "SEGA"
// header checked). 1, or 0 with the reader's message on stderr.
int gen_image_load_rom(GenImage* img, const char* path);
// Points img->view at img (call after filling or moving the record).
void gen_image_bind(GenImage* img);
// Byte / big-endian word at a guest address ($FF / $FFFF when absent).
uint8_t gen_image_byte(const GenImage* img, uint32_t address);
uint16_t gen_image_word(const GenImage* img, uint32_t address);
// 1 when the byte at address is present in the image.
int gen_image_has(const GenImage* img, uint32_t address);
// CRC-32 (IEEE, reflected) of len bytes from address.
uint32_t gen_image_crc(const GenImage* img, uint32_t address, uint32_t len);

// ---- gen_modules.cpp: module configuration ---------------------------------

enum GenSpanKind { GEN_SPAN_DENSE = 0, GEN_SPAN_RUNS = 1 };

struct GenSpan {
  uint32_t begin;  // first address (even)
  uint32_t end;    // one past the last address
  int kind;        // GenSpanKind
};

struct GenModuleConfig {
  std::string prefix;        // function prefix and file stem ("kd2step")
  std::string name;          // descriptor name text
  uint32_t code_base;        // first guest address covered
  uint32_t code_size;        // bytes covered
  uint32_t image_size;       // expected image file size (0: any)
  bool row_at_zero;          // an extra row decoding the word at code_base
  bool diff_module;          // rows where the image differs from a reference image
  std::vector<GenSpan> spans;
};

// The modules of both games (facts of the game programs). Null when unknown.
const GenModuleConfig* gen_module_find(const std::string& prefix);
// All built-in modules, for listing.
const std::vector<GenModuleConfig>& gen_module_table();

// ---- gen_rows.cpp: rows ------------------------------------------------------

enum GenRowKind { GEN_ROW_BODY = 0, GEN_ROW_ILLEGAL = 1, GEN_ROW_UNIMPLEMENTED = 2 };

struct GenRow {
  uint32_t pc;
  uint16_t words[11];
  int word_count;
  unsigned cycles;
  int kind;               // GenRowKind
  uint32_t op;            // M68kOp (ILLEGAL for illegal rows)
  std::string text;       // the instruction as a disassembly line (rows that are not illegal)
  std::string body;       // statements (GEN_ROW_BODY)
  bool address_dependent;
  int function;           // index of the row whose function runs this one (itself when own)
};

// Translates the instruction at pc of img; words beyond limit (one past the
// module span) make the row illegal.
GenRow gen_translate(const GenImage* img, uint32_t pc, uint32_t limit);
// Rows of a module from its configuration (reference: the image a diff module
// is compared with; may be null otherwise). Sorted by pc.
std::vector<GenRow> gen_module_rows(const GenModuleConfig& cfg, const GenImage* img,
                                    const GenImage* reference);
// One entry of the row-list form: an address and the words that stand there.
struct GenListEntry {
  uint32_t pc;
  std::vector<uint16_t> words;
};
// Rows of a row list, in list order; each entry is decoded on its own words.
std::vector<GenRow> gen_list_rows(const std::vector<GenListEntry>& list);
// Parses a row-list file: one row a line, "ADDRESS WORD WORD ..." in hex,
// '#' starts a comment. 1, or 0 with "gen: <path>:<line>: ..." on stderr (also
// for a line of more than GEN_LIST_LINE_MAX characters or with a NUL byte);
// a file that cannot be read (a folder) or holds more than GEN_LIST_FILE_MAX
// bytes is refused whole.
enum : size_t { GEN_LIST_LINE_MAX = 1023, GEN_LIST_FILE_MAX = 64u << 20 };
int gen_list_read(const char* path, std::vector<GenListEntry>* list);
// Shares bodies between rows with identical words and no address dependence:
// sets each row's `function`.
void gen_share_bodies(std::vector<GenRow>& rows);

// ---- gen_disasm.cpp: listing text ------------------------------------------

// The instruction as a disassembler prints it, Motorola syntax ("MOVE.W
// D0,(A1)+", "BEQ.S $000212"); branch and PC-relative operands show the
// address they reach.
std::string gen_disassemble(const M68kInsn& insn);

// ---- gen_output.cpp: files ----------------------------------------------------

struct GenOutput {
  std::string dir;      // output folder
  std::string prefix;   // "kd2step"
  std::string name;     // descriptor name
  uint32_t code_base;
  uint32_t code_size;
  uint32_t rom_crc;
  int parts;            // source files (32 for modules)
  bool module;          // emit the StepModule descriptor (rows strictly ascending)
  int slices;           // compile slices per source file (0 or 1: none)
  // With starts_known, <prefix>_starts (ascending) and <prefix>_start_count
  // go into the data file: the instruction starts the whole-function form's
  // routine rules reach in the module's dense spans.
  bool starts_known = false;
  std::vector<uint32_t> starts;
};

// Writes path unless it already holds exactly text (keeps rebuilds minimal).
// true, or false with "gen: cannot write ..." on stderr.
bool gen_write_if_changed(const std::string& path, const std::string& text);
// Writes <prefix>_partNN.cpp (NN = 00..parts-1) and <prefix>_data.cpp; files
// whose content is unchanged are left alone. 1, or 0 with "gen: ..." on stderr.
// With slices n > 1 each part's functions stand in n consecutive groups of
// near-equal size, group k inside "#if !defined(VASK_STEP_SLICE) ||
// VASK_STEP_SLICE == k": the build compiles each part n times, once per group,
// so that a big module's compile spreads over more jobs; without the macro a
// part compiles whole.
int gen_write_module(const GenOutput& out, const std::vector<GenRow>& rows);
// Name of row's function ("kd2step_at_000208"; duplicates in a row list get
// "_2", "_3", ...), filled by gen_write_module's naming pass.
std::vector<std::string> gen_function_names(const std::string& prefix, const std::vector<GenRow>& rows);
