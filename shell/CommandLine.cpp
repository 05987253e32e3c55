/*
 * One QCommandLineParser holds the help, version and store options. Parse runs it and then checks
 * the store options separately. UsageError reports one of the parser's error, the first leftover
 * argument, or the store-option error.
 */
#include "CommandLine.h"

#include <QCoreApplication>

CommandLine::CommandLine()
    : m_help({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Shows this help and ends.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Shows the program's version and ends.")) {
    parser.setApplicationDescription(
        QStringLiteral("Takes the attachments out of mail folders: deletes them, saves them into "
                       "one file folder, or asks about each.\n\nWithout a window, for scripts "
                       "and cron: quillmere save, delete, list or folders; 'quillmere COMMAND "
                       "--help' tells more."));
    // Qt's own help option would also offer Qt's window options, which are
    // not taken here: the line is read before any window system starts.
    // "-platform xcb" is named as the user wrote it, not as eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(m_help);
    parser.addOption(m_version);
    AddStoreOptions(parser);
}

// The parser fails only on an unknown option or a bad value. The store options are checked only
// after that succeeds, and any positional argument also makes the result false.
bool CommandLine::Parse(const QStringList& arguments) {
    if (!parser.parse(arguments))
        return false;
    m_storeError = StoreOptionsError(parser);
    return parser.positionalArguments().isEmpty() && m_storeError.isEmpty();
}

// The parser's own error text comes first. Only when it is empty is a leftover argument reported,
// naming just the first of them. The store-option error comes after that.
QString CommandLine::UsageError() const {
    const QStringList extra = parser.positionalArguments();
    if (parser.errorText().isEmpty() && !extra.isEmpty())
        return QStringLiteral("Unexpected argument '%1'.").arg(extra.constFirst());
    if (parser.errorText().isEmpty() && !m_storeError.isEmpty())
        return m_storeError + QLatin1Char('.');
    return parser.errorText();
}

bool CommandLine::HelpAsked() const {
    return parser.isSet(m_help);
}

bool CommandLine::VersionAsked() const {
    return parser.isSet(m_version);
}

QString CommandLine::HelpText() const {
    return parser.helpText();
}

QString CommandLine::VersionText() {
    return QStringLiteral("Quillmere 2.10");
}

// The values come from whatever the last Parse left in the parser.
StoreOptions CommandLine::Stores() const {
    return StoreOptionsFromParser(parser);
}
