#include "ui/header_bar.h"

#include "platform/trace.h"

void UI_HeaderBarSetForScreen(std::size_t, const UiEvent* event)
{
    if (event != nullptr) UIC_TRACE("header for screen %u", event->screen);
}

// No language toggle exists yet.
void UI_UpdateLanguageToggle() {}
