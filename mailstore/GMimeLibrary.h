#pragma once

// Initialises GMime on first use; every later call does nothing.
void EnsureGMimeInitialised();
