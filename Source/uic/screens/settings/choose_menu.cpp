#include "screens/settings/choose_menu.h"

#include "platform/trace.h"

int gChooseMenu_HeaderButtonPressed()
{
    UIC_TRACE("menu book pressed");
    return 0;
}

int gChooseMenu_DeleteButtonPressed()
{
    UIC_TRACE("menu delete pressed");
    return 0;
}
