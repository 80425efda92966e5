#include "core/params/Convert.h"
