#include "module/ModuleCore.h"
