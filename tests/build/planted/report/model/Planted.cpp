// Planted upward includes: the include-edge test must find both.
#include "report/model/Report.h"
#include "module/core/DGnPplad.h"
#include "data/SClientDataSet.h"
