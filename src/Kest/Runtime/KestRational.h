#pragma once

// The engine's exact rational lives with the other shared value records.
#include "Kest/Runtime/KestUnknown.h"
