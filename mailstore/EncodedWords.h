#pragma once

#include <QByteArray>

// GMime 3.2.13 decodes a run of adjacent base64 encoded-words of one charset
// as one stream and stops at the first "=" padding, so
// "=?UTF-8?B?SGVsbG8=?= =?UTF-8?B?IHdvcmxk?=" reads as "Hello". Such a run is
// rewritten here into a single encoded word carrying the same bytes; GMime
// then decodes it correctly. Everything else of the raw value stays as it is.
QByteArray NormaliseEncodedWords(const QByteArray& rawValue);
