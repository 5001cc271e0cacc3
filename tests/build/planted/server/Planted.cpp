#include "server/Database.h"
#include "data/Field.h"
