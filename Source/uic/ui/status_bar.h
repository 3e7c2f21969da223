#pragma once
// The status strip's date and time. The strip is part of the desktop
// window; desktop.h has the rest of it.

#include "ui/desktop.h"
