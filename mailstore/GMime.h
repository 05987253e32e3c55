#pragma once

// GIO's headers (pulled in by GMime) use "signals" as a name, which Qt
// defines as a keyword; every GMime include goes through here so the order of
// includes never matters.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
