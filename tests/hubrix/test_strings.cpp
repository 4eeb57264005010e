// String exports.
#include "hubrix_helpers.h"

using namespace hubrix_test;
