#include "Corrections.h"
