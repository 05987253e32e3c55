#pragma once

#include "mailstore/GMime.h"

#include <QString>

// The first header of that name, unfolded and decoded to text, or "" when
// the object has none.
QString DecodedHeaderText(GMimeObject* object, const char* name);
