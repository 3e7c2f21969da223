#pragma once
// The deep clean lives in its own folder; this name stays for the files that
// still include it here.
#include "filtration/deep_clean/deep_clean.h"
