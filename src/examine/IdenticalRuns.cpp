#include "IdenticalRuns.h"
