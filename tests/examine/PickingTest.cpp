#include "examine/Picking.h"

#include <gtest/gtest.h>
