#pragma once

#include <libetpan/libetpan.h>

// Whether a message of this BODYSTRUCTURE may hold a part that the
// attachment rule lists: a part marked "attachment", a part with a file name,
// or an attached message. Only such a message is downloaded; the rule itself
// then decides on the parsed message, so a "may" here never lists anything.
bool MayHaveAttachments(const mailimap_body* body);
