#include "examine/IdenticalRuns.h"

#include <gtest/gtest.h>
