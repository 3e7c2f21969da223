/*
 * Holds the recipe editor's shared state: the chosen product and two flags. Each value is its own
 * atomic, so single reads and writes are whole, but nothing ties two of them together.
 */
#include "screens/cook/recipe_edit.h"

#include "platform/trace.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_product{0};
std::atomic<std::uint8_t> g_shake2_entry{0};
std::atomic<std::uint8_t> g_name_changed{0};
}

std::uint32_t gRecipeEdit_GetProductIndex() { return g_product.load(); }

// Stored as given with no range check, so the caller must keep it within 0..39.
void gRecipeEdit_SetProductIndex(std::uint32_t product) { g_product.store(product); }

std::uint8_t gRecipeEdit_IsShake2TimeEntry() { return g_shake2_entry.load(); }
void gRecipeEdit_SetShake2TimeEntry() { g_shake2_entry.store(1); }
void gRecipeEdit_ClearShake2TimeEntry() { g_shake2_entry.store(0); }

// Stand-ins until the recipe editor is built.
void gRecipeEdit_SetNameChanged(std::uint8_t changed) { g_name_changed.store(changed); }
std::uint8_t gRecipeEdit_IsNameChanged() { return g_name_changed.load(); }
const UiScreenLayout* gRecipeEdit_GetHeaderLayout() { return nullptr; }
void gRecipeEdit_SaveProduct() { UIC_TRACE("recipe product %u saved", g_product.load()); }
