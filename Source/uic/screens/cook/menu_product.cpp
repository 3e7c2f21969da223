#include "screens/cook/menu_product.h"

#include "platform/trace.h"

#include <atomic>

namespace {

std::atomic<std::uint8_t> g_first_language{0};

}  // namespace

std::uint8_t gMenuProduct_IsFirstLanguageName() { return g_first_language.load(); }

void gMenuProduct_SetFirstLanguageName() { g_first_language.store(1); }

void gMenuProduct_ClearFirstLanguageName() { g_first_language.store(0); }

void gMenuProduct_BuildValidList() { UIC_TRACE("valid products rebuilt"); }

void gMenuProduct_DeleteSelected(int) { UIC_TRACE("selected product deleted"); }
