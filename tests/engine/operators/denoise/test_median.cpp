// Denoise: artifact removal, median and gap fill.
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>
