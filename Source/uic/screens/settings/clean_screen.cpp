/*
 * Only traces the prompt request; the mode reported is constantly 0.
 */
#include "screens/settings/clean_screen.h"

#include "platform/trace.h"

void gCleanScreen_ShowCleanNowPrompt() { UIC_TRACE("clean now prompt"); }

std::uint8_t gCleanScreen_GetMode() { return 0; }
