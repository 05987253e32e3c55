#pragma once

// Written with a relative path, which must not hide the console from the check.
#include "../cli/ConsoleRun.h"
