/*
 * Caches the VAT_LIB_SIZE parameter in an atomic, which reads 0, one full vat, until the first
 * load.
 */
#include "screens/cook/lane_config.h"

#include "params/param_db.h"
#include "params/param_ids.h"

#include <atomic>

namespace {

std::atomic<std::uint32_t> g_vat_type{0};

}  // namespace

int gLaneConf_LoadVatType()
{
    g_vat_type.store(NVM_paramGetValue(VAT_LIB_SIZE));
    return 0;
}

std::uint32_t gLaneConf_IsSplitVat() { return g_vat_type.load(); }
