#pragma once

#include "mailstore/GMime.h"

#include <functional>

// Takes the decoded bytes piece by piece; false stops the copy.
using ByteSink = std::function<bool(const char* data, size_t length)>;

// How the lines of a line-based content (7bit, 8bit, quoted-printable, an
// attached message) end: as stored, or in the local form (LF) whatever the
// store sent, so that the same mail gives the same bytes from every store.
enum class LineEnds { AsStored, Local };

// Reads source from its start in large pieces, undoes the transfer encoding
// and feeds the result to sink. False when reading fails or sink stops.
bool CopyDecoded(GMimeStream* source, GMimeContentEncoding encoding, const ByteSink& sink,
                 LineEnds lineEnds = LineEnds::AsStored);
