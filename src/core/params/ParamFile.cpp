#include "core/params/ParamFile.h"
