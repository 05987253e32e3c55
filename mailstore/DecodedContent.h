#pragma once

#include "mailstore/GMime.h"

#include <functional>

// Takes the decoded bytes piece by piece; false stops the copy.
using ByteSink = std::function<bool(const char* data, size_t length)>;

// Reads source from its start in large pieces, undoes the transfer encoding
// and feeds the result to sink. False when reading fails or sink stops.
bool CopyDecoded(GMimeStream* source, GMimeContentEncoding encoding, const ByteSink& sink);
