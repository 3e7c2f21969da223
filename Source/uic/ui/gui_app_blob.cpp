#include "ui/gui_app_blob.h"

#include "platform/trace.h"

void GUI_App_BlobMaskSet(std::uint32_t mask, std::uint8_t which) { UIC_TRACE("menu-updated mask %u = %u", which, mask); }

void GUI_App_BlobSendProduct(std::uint8_t product) { UIC_TRACE("send product %u", product); }
