#pragma once

// A mail store may include the rest of the mail stores.
#include "mailstore/Other.h"
