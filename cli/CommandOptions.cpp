#include "CommandOptions.h"

#include "Console.h"
#include "ExitStatus.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>

namespace {

enum Takes { Folder = 1, SaveFolder = 2, DateRange = 4, LogFile = 8, DryRun = 16 };

struct CommandShape {
    const char* name;
    const char* description;
    int takes;
};

const std::array<CommandShape, 4> Commands{{
    {"save",
     "Saves every attachment of the mail folder's messages into DIR, named as the window names "
     "them, and removes it from its message once its file is written.",
     Folder | SaveFolder | DateRange | LogFile | DryRun},
    {"delete", "Removes every attachment from the mail folder's messages.",
     Folder | DateRange | DryRun},
    {"list",
     "Lists every attachment of the mail folder's messages, one line each: received date, size "
     "in bytes, subject and file name, separated by tabs. Changes nothing.",
     Folder | DateRange},
    {"folders", "Lists the mail folder tree, one folder path per line. Changes nothing.", 0},
}};

const CommandShape* ShapeOf(const QString& name) {
    for (const CommandShape& shape : Commands) {
        if (name == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

void AddOptions(QCommandLineParser& parser, const CommandShape& shape) {
    parser.setApplicationDescription(QString::fromUtf8(shape.description));
    parser.addPositionalArgument(QString::fromUtf8(shape.name), QString(),
                                 QString::fromUtf8(shape.name));
    if (shape.takes & Folder)
        parser.addPositionalArgument(
            QStringLiteral("FOLDER"),
            QStringLiteral("The mail folder path, as the window takes it: Maildir/Inbox."));
    if (shape.takes & SaveFolder)
        parser.addOption({QStringLiteral("to"),
                          QStringLiteral("The existing folder that the attachments are saved in."),
                          QStringLiteral("DIR")});
    if (shape.takes & DateRange) {
        parser.addOption({QStringLiteral("from"),
                          QStringLiteral("Only messages received on or after this day."),
                          QStringLiteral("YYYY-MM-DD")});
        parser.addOption({QStringLiteral("thru"),
                          QStringLiteral("Only messages received on or before this day."),
                          QStringLiteral("YYYY-MM-DD")});
    }
    if (shape.takes & LogFile)
        parser.addOption({QStringLiteral("log"),
                          QStringLiteral("Appends one record for each saved attachment to FILE, "
                                         "as the window's save log does."),
                          QStringLiteral("FILE")});
    if (shape.takes & DryRun)
        parser.addOption({QStringLiteral("dry-run"),
                          QStringLiteral("Prints what would be done, one line per attachment, "
                                         "and changes and writes nothing.")});
    AddStoreOptions(parser);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Shows this help and ends.")});
}

// A day of the form YYYY-MM-DD, or the reason it is none.
std::optional<QDate> DayOption(const QCommandLineParser& parser, const QString& option,
                               QString& error) {
    if (!parser.isSet(option))
        return QDate();
    const QString text = parser.value(option);
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        error = QStringLiteral("--%1 %2 is not a day of the form YYYY-MM-DD").arg(option, text);
        return std::nullopt;
    }
    return day;
}

// The options, or the one line that says what is wrong with them.
std::optional<CommandOptions> OptionsOf(const QCommandLineParser& parser, const CommandShape& shape,
                                        QString& error) {
    CommandOptions options;
    options.command = QString::fromUtf8(shape.name);
    QStringList positional = parser.positionalArguments();
    positional.removeFirst();
    if (shape.takes & Folder) {
        if (positional.isEmpty()) {
            error = QStringLiteral("no mail folder given (a folder path such as Maildir/Inbox)");
            return std::nullopt;
        }
        options.folderPath = positional.takeFirst();
    }
    if (!positional.isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(positional.first());
        return std::nullopt;
    }
    if (shape.takes & SaveFolder) {
        options.saveFolder = parser.value(QStringLiteral("to"));
        if (options.saveFolder.isEmpty()) {
            error = QStringLiteral("no --to DIR given: where should the attachments go?");
            return std::nullopt;
        }
    }
    if (shape.takes & DateRange) {
        const auto from = DayOption(parser, QStringLiteral("from"), error);
        const auto thru = from ? DayOption(parser, QStringLiteral("thru"), error) : std::nullopt;
        if (!from || !thru)
            return std::nullopt;
        // The window would quietly check every message and change none.
        if (from->isValid() && thru->isValid() && *from > *thru) {
            error = QStringLiteral("--from %1 is after --thru %2")
                        .arg(from->toString(Qt::ISODate), thru->toString(Qt::ISODate));
            return std::nullopt;
        }
        options.from = *from;
        options.thru = *thru;
    }
    if (shape.takes & LogFile)
        options.logFile = parser.value(QStringLiteral("log"));
    if (shape.takes & DryRun)
        options.dryRun = parser.isSet(QStringLiteral("dry-run"));
    error = StoreOptionsError(parser);
    if (!error.isEmpty())
        return std::nullopt;
    options.stores = StoreOptionsFromParser(parser);
    return options;
}

} // namespace

bool IsCommand(const QString& argument) {
    return ShapeOf(argument) != nullptr;
}

std::optional<CommandOptions> ParseCommand(const QStringList& arguments, int& exitStatus) {
    const CommandShape& shape = *ShapeOf(arguments.value(1));
    QCommandLineParser parser;
    // As the window's command line reads them: "-to" is --to, not -t -o.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AddOptions(parser, shape);
    QString error;
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        exitStatus = ExitDone;
        return std::nullopt;
    } else if (auto options = OptionsOf(parser, shape, error)) {
        return options;
    }
    PrintError(QString::fromUtf8(shape.name),
               error + QStringLiteral(" (quillmere %1 --help tells more)").arg(shape.name));
    exitStatus = ExitRefused;
    return std::nullopt;
}
