#include "screens/cook/recipe_edit.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_product{0};
}

std::uint32_t gRecipeEdit_GetProductIndex() { return g_product.load(); }

void gRecipeEdit_SetProductIndex(std::uint32_t product) { g_product.store(product); }
