#pragma once

#include "MessageStructure.h"

#include "mailstore/GMime.h"

#include <QByteArrayList>

// Everything a reader gets from a message, one line per item in document
// order: every header of the message and of each attached message (the
// Content- headers as the types they give), every multipart with its number
// of parts, and every leaf with its type, disposition, file name and the hash
// of its decoded content. Two messages with equal outlines read the same.
// file is the stream the message was parsed from; a leaf's content is read
// as it stands there (see StoredContent), else as GMime holds it.
QByteArrayList MessageOutline(GMimeMessage* message, const MessageStructure& structure,
                              GMimeStream* file);
