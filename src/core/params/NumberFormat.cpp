#include "core/params/NumberFormat.h"
