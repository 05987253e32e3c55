#pragma once

#include "mailstore/GMime.h"

#include <QByteArray>
#include <QString>

// The first header of that name, unfolded and decoded to text, or "" when
// the object has none.
QString DecodedHeaderText(GMimeObject* object, const char* name);
// A header's raw value (encoded words and folds as sent), decoded to text
// with the same repairs.
QString DecodedText(const QByteArray& rawValue);
