/*
 * Hands the screen's events to the software-upgrade entry handler, with 516 passed twice and 0 as
 * origin.
 */
#include "screens/settings/tech_modes.h"

#include "platform/trace.h"
#include "screens/settings/sw_upgrade.h"

void gTechModes_OnPasscodeButton() { UIC_TRACE("tech modes row"); }

int gEvTechModesHandler(std::size_t size, const UiEvent* event)
{
    constexpr std::uint16_t kSoftwareUpgrade = 516;
    return gSwUpgrade_EntryScreen(size, event, kSoftwareUpgrade, kSoftwareUpgrade, 0);
}
