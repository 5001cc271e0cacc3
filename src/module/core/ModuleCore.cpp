#include "module/core/ModuleCore.h"
