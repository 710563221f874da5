// The generator's whole-function back end: one native function per guest
// routine entry, with the dispatch, layout and cycle tables of the program.
//
// Sections: configuration (gen_func_tables.cpp); routines: entries and
// extents (gen_func_entries.cpp); function bodies (gen_func_emit.cpp); files
// and the driver (gen_func_tables.cpp).
//
// Instructions are the step module's rows (gen_translate at the same address
// and limit), so that every translated instruction has the row's legality and
// cycles; the bodies are the step families' instruction effects emitted for
// whole-function code (GEN_TARGET_FUNC), with the control transfers, stack
// bookkeeping and accounting of this form around them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/cpu/m68k_decode.h"
#include "runtime/generated/gen/gen_core.h"
#include "runtime/generated/gen/gen_emit.h"

// ---- gen_func_tables.cpp: configuration -------------------------------------

// GameLayout values (runtime/cpu/glue_layout.h) a program's layout unit holds;
// everything not listed is 0.
struct GenFuncLayout {
  uint32_t resume_stack_top;
  uint32_t second_stack_top;
  uint32_t irq_stack_top;
};

struct GenFuncConfig {
  std::string prefix;          // function units <prefix>_partNN, tables <prefix>_dispatch ...
  std::string name;            // text of the file comments
  uint32_t image_size;         // expected image size (0: any)
  std::vector<GenSpan> code;   // where instructions may be translated (dense spans of the step module)
  uint32_t limit;              // one past the last byte an instruction may use (the step module's end)
  GenFuncLayout layout;
  // What a form emits beyond the common rules (game 2's form: all three;
  // game 1's: none; a form of one's own: the first two).
  bool hook_rule = false;      // without a list, the hook-site rule chooses the hook sites
  bool poll_yields = false;    // a TST-and-branch loop yields on its back edge
  uint32_t instrumented = 0;   // entry whose function counts its calls (0: none)
};

// The whole-function forms of both games ("kd2special", "kd1"). Null when unknown.
const GenFuncConfig* gen_func_find(const std::string& prefix);

// ---- gen_func_entries.cpp: routines -------------------------------------------

// One translated instruction: the step row at its address and its decode.
struct GenFuncInsn {
  uint32_t pc;
  uint32_t next;     // (pc + 2 * word_count) & $FFFFFF
  GenRow row;        // kind, words, cycles, op (body dropped)
  M68kInsn insn;     // valid unless row.kind is GEN_ROW_ILLEGAL
  bool line_f() const { return row.kind == GEN_ROW_ILLEGAL && (row.words[0] & 0xF000u) == 0xF000u; }
};

// Why an address is a routine entry (several may hold).
enum GenFuncReason : uint32_t {
  GEN_ENTRY_VECTOR = 1u << 0,      // named by exception vectors 1-63
  GEN_ENTRY_CALL = 1u << 1,        // constant target of BSR or JSR
  GEN_ENTRY_JUMP = 1u << 2,        // constant target of JMP
  GEN_ENTRY_BRANCH = 1u << 3,      // reached by local flow of two routines
  GEN_ENTRY_LINE_F = 1u << 4,      // the instruction after a line-F word
  GEN_ENTRY_TABLE = 1u << 5,       // target of a PC-relative jump table
  GEN_ENTRY_ADDRESS = 1u << 6,     // a code address put into an address register or pushed
  GEN_ENTRY_HOOK = 1u << 7,        // a listed hook site
};

struct GenFuncRoutine {
  uint32_t entry;
  std::vector<uint32_t> insns;  // addresses, ascending (entry included)
};

struct GenFuncProgram {
  std::map<uint32_t, GenFuncInsn> code;       // every instruction decoded (cache)
  std::map<uint32_t, uint32_t> entries;       // entry -> GenFuncReason bits
  std::vector<GenFuncRoutine> routines;       // ascending by entry
  std::set<uint32_t> hook_sites;              // ascending: listed, or chosen by the hook-site rule
  uint32_t vector_table[64];                  // longs at $000000-$0000FF
};

// The instruction at pc, decoded once (pc must be code: gen_func_is_code).
const GenFuncInsn& gen_func_insn(GenFuncProgram& prog, const GenImage* img, const GenFuncConfig& cfg, uint32_t pc);
// 1 when pc is even and inside one of the configuration's code spans.
bool gen_func_is_code(const GenFuncConfig& cfg, uint32_t pc);
// Finds the entries and the extent of every routine, and the hook sites: the
// listed ones when `listed` is given (each must be a line-F instruction of the
// code, and becomes a routine of that one instruction), else those the
// hook-site rule chooses when the form has it (cfg.hook_rule), else none.
// 1, or 0 with "gen: ..." on stderr.
int gen_func_find_routines(const GenFuncConfig& cfg, const GenImage* img, const std::set<uint32_t>* listed,
                           GenFuncProgram* prog);
// The hook-site rule: a line-F instruction that begins a routine, other than
// $FFFF, and is followed in the code by an instruction the MC68000 defines.
bool gen_func_hook_rule(GenFuncProgram& prog, const GenImage* img, const GenFuncConfig& cfg, uint32_t pc);
// Reads a hook-site list: one hex address a line, '#' starts a comment.
// 1, or 0 with "gen: <path>:<line>: ..." on stderr.
int gen_func_read_sites(const char* path, std::set<uint32_t>* sites);

// ---- gen_func_emit.cpp: function bodies -------------------------------------------

// "func_005BFA".
std::string gen_func_name(uint32_t entry);
// Counts of the constructs a program's functions hold (the generator's
// summary line).
struct GenFuncCounts {
  size_t hook_stubs;
  size_t poll_loops;
  size_t spans;
};
// The C++ definition of one routine's function. Appends to *unknown the op of
// every instruction no family translates (they trap at run time); adds to
// *counts (may be null).
std::string gen_func_emit(const GenFuncConfig& cfg, const GenFuncProgram& prog, const GenFuncRoutine& routine,
                          std::vector<uint32_t>* unknown, GenFuncCounts* counts);

// ---- gen_func_tables.cpp: files and the driver -----------------------------------

struct GenFuncOutput {
  std::string dir;
  int parts;   // function units (32 for the games)
};

// Writes <prefix>_functions.h, <prefix>_part00.cpp .., <prefix>_dispatch.cpp,
// <prefix>_layout.cpp and <prefix>_cycles.cpp; unchanged files are left
// alone; the construct counts to *counts (may be null). 1, or 0 with
// "gen: ..." on stderr.
int gen_func_write(const GenFuncConfig& cfg, const GenFuncOutput& out, const GenFuncProgram& prog, bool quiet,
                   GenFuncCounts* counts);

// The command line's whole-function form (gen_main.cpp parses it).
struct GenFuncOptions {
  std::string module;        // "kd2special" / "kd1", or empty for a form of one's own
  std::string prefix;
  std::string name;
  std::string image;
  std::string hook_sites;    // file, optional
  std::string out_dir;
  uint32_t base;
  uint32_t size;
  std::vector<GenSpan> spans;
  uint32_t stack_top;
  int parts;
  bool quiet;
};
// Loads the image, finds the routines and writes the units. Exit status.
int gen_func_main(const GenFuncOptions& o);
