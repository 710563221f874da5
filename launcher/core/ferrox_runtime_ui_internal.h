// What the menu's files share: the allocator every list of the menu goes
// through (tests replace it to make allocations fail), the text copy and the
// caption of a choice's value.
#pragma once

#include <cstddef>
#include <cstdint>

struct FerroxRuntimeUi;

struct FerroxRuntimeUiItem;

// calloc and free by default.
extern void* (*ferrox_runtime_ui_calloc)(size_t count, size_t size);
extern void (*ferrox_runtime_ui_free)(void* block);

// Copies text (null as empty) into out, cut to size - 1 bytes; nothing when size is 0.
void ferrox_runtime_ui_copy_text(char* out, size_t size, const char* text);

// The Dear ImGui renderer's footer line: the touch layout's text, else each
// button label with its action ("A  Select"), a label that names its action
// itself once ("Select"), then the navigation keys.
void ferrox_runtime_ui_footer_text(const FerroxRuntimeUi* ui, int touch, char* out, size_t size);

// The caption of a choice item's value v (through its value list when it has
// one, else v - min), or fallback when v names none.
const char* ferrox_runtime_ui_choice_caption(const FerroxRuntimeUiItem* item, int32_t v, const char* fallback);
