#include "editor/Corrections.h"

#include <gtest/gtest.h>
