#include "SaveFailures.h"

#include "ProgramTexts.h"
#include "UserNotice.h"

void SaveFailures::Report(UserNotice& notice) const {
    if (m_count == 0)
        return;
    const QString what =
        m_count == 1
            ? QStringLiteral("1 attachment could not be saved; it stays in its message.")
            : QStringLiteral("%1 attachments could not be saved; they stay in their messages.")
                  .arg(m_count);
    notice.Tell(what + NewLine + NewLine + QStringLiteral("The first reason: ") + m_firstReason);
}
