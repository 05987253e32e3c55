// A run may include the rest of the runs and the mail stores below them.
#include "mailstore/MailFolder.h"
#include "processing/RunCounts.h"
