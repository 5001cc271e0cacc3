#include "host/LoginOptions.h"
#include "module/library/CGnPplad.h"
