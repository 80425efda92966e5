#include "core/params/LoopFlags.h"
