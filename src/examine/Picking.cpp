#include "Picking.h"
