#pragma once

// A mail store that reaches up to the runs: the layering check must refuse it.
#include "processing/RunCounts.h"
