// What fryer_sim --products stores on a board before its controller starts:
// the typical menu on the lanes and the basic auto filter off.
#include "fryer/fryer_products.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

namespace {

TEST(FryerProducts, TheTypicalMenuSwitchesTheBasicAutoFilterOffAndFillsTheLanes)
{
    TempRoot root;
    simfryer::open_board_settings(root.path());
    ASSERT_NE(NVM_paramGetValue(BASIC_AUTO_FILTER), 0u) << "the factory setting asks the fry-pot question";
    ASSERT_TRUE(simfryer::stock_typical_menu(root.path()));
    simfryer::open_board_settings(root.path());  // read back from the files
    EXPECT_EQ(NVM_paramGetValue(BASIC_AUTO_FILTER), 0u);
    const std::size_t products = simfryer::typical_products().size();
    for (std::size_t lane = 0; lane < 12; ++lane)
        EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)), lane % products) << lane;
}

}  // namespace
