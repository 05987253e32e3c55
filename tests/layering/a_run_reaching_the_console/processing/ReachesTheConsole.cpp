// A run that reaches up to the console: the layering check must refuse it.
#include "cli/ConsoleRun.h"
