#pragma once

#include "mailstore/GMime.h"

#include <QString>

// The part's decoded file name (Content-Disposition filename, else
// Content-Type name; RFC 2231 and RFC 2047), or "" when it has none.
QString PartFileName(GMimeObject* part);
