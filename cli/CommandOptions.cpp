/*
 * Turns the words after the program name into a CommandOptions. A table of command shapes says
 * which options each command takes, and the Qt parser is set up from that shape. The parsed values
 * are then checked and converted one by one, each problem becoming a single line of text.
 * ParseCommand prints that line on standard error with a pointer to --help and answers with the
 * refusing exit status. Help goes to standard output with the done status. ParseCommand expects
 * arguments[1] to be a name that IsCommand accepted.
 */
#include "CommandOptions.h"

#include "Console.h"
#include "ExitStatus.h"
#include "mailstore/FolderPath.h"

#include <QCommandLineParser>
#include <QDate>
#include <QRegularExpression>
#include <array>
#include <cstdio>

namespace {

// Bit flags combined with | in a shape's takes; each is a distinct power of two, so any set of
// them fits in one int and is tested with &.
enum Takes {
    Folder = 1,
    SaveFolder = 2,
    DateRange = 4,
    LogFile = 8,
    DryRun = 16,
    Filters = 32,
    Recursive = 64,
    Json = 128,
    Note = 256
};

struct CommandShape {
    const char* name;
    const char* description;
    int takes;
};

// The four commands and what each takes; folders takes none of the flags, so it gets only the
// store options and help.
const std::array<CommandShape, 4> Commands{{
    {"save",
     "Saves every attachment of the mail folder's messages into DIR, named as the window names "
     "them, and removes it from its message once its file is written.",
     Folder | SaveFolder | DateRange | LogFile | DryRun | Filters | Recursive | Json | Note},
    {"delete", "Removes every attachment from the mail folder's messages.",
     Folder | DateRange | DryRun | Filters | Recursive | Json | Note},
    {"list",
     "Lists every attachment of the mail folder's messages, one line each: received date, size "
     "in bytes, subject, file name, (with --recursive the folder path,) and message id, "
     "separated by tabs. Changes nothing.",
     Folder | DateRange | Filters | Recursive | Json},
    {"folders", "Lists the mail folder tree, one folder path per line. Changes nothing.", 0},
}};

// An unknown name gives null; ParseCommand dereferences the result unchecked, so its callers check
// with IsCommand first.
const CommandShape* ShapeOf(const QString& name) {
    for (const CommandShape& shape : Commands) {
        if (name == QLatin1String(shape.name))
            return &shape;
    }
    return nullptr;
}

// Only declares the options; FiltersOf reads their values and checks them.
void AddFilterOptions(QCommandLineParser& parser) {
    parser.addOption({QStringLiteral("larger-than"),
                      QStringLiteral("Only attachments of at least SIZE bytes decoded; k, M and G "
                                     "are powers of 1024: 500k, 1M, 2G."),
                      QStringLiteral("SIZE")});
    parser.addOption({QStringLiteral("type"),
                      QStringLiteral("Only attachments of one of these types, comma-separated: a "
                                     "MIME type glob (application/pdf, image/*) or a file name "
                                     "extension (.zip)."),
                      QStringLiteral("TYPES")});
    parser.addOption({QStringLiteral("keep-type"),
                      QStringLiteral("Never attachments of these types, given as for --type."),
                      QStringLiteral("TYPES")});
    parser.addOption({QStringLiteral("name"),
                      QStringLiteral("Only attachments whose file name matches the glob: *.pdf."),
                      QStringLiteral("GLOB")});
    parser.addOption({QStringLiteral("sender"),
                      QStringLiteral("Only messages whose From address matches: a glob when it "
                                     "holds * ? or [, else a part of the address (@example.com)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("older-than"),
                      QStringLiteral("Only messages received that long ago or longer: 90d, 6m, "
                                     "2y (days, calendar months, years)."),
                      QStringLiteral("AGE")});
    parser.addOption({QStringLiteral("newer-than"),
                      QStringLiteral("Only messages received that long ago or less."),
                      QStringLiteral("AGE")});
}

void AddOptions(QCommandLineParser& parser, const CommandShape& shape) {
    // What a script needs to know of every command: its days and its ends.
    parser.setApplicationDescription(
        QString::fromUtf8(shape.description) +
        QStringLiteral("\n\nDates are days in local time; both bounds count.\n"
                       "Exit status: 0 everything asked was done; 1 some message or attachment "
                       "could not be handled (told on standard error); 2 a usage error, a store "
                       "or folder that cannot be opened, or a folder another run is working on "
                       "(nothing was changed)."));
    // The command name is itself the first positional argument, which OptionsOf drops before it
    // looks for the folder.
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
    if (shape.takes & Recursive)
        parser.addOption({QStringLiteral("recursive"),
                          QStringLiteral("The folder and every folder below it; a store's "
                                         "top-level name alone stands for the whole store. "
                                         "Trash, junk and all-mail folders below are passed by.")});
    if (shape.takes & Filters)
        AddFilterOptions(parser);
    if (shape.takes & Note)
        parser.addOption({QStringLiteral("note"),
                          QStringLiteral("Leaves a short text part in each message where an "
                                         "attachment was, saying what it was and where its file "
                                         "went.")});
    if (shape.takes & Json)
        parser.addOption({QStringLiteral("json"),
                          QStringLiteral("Prints one JSON object per line instead: one for each "
                                         "attachment, one for each folder's counts.")});
    if (shape.takes & LogFile)
        parser.addOption({QStringLiteral("log"),
                          QStringLiteral("Appends one record for each saved attachment to FILE, "
                                         "as the window's save log does."),
                          QStringLiteral("FILE")});
    if (shape.takes & DryRun)
        parser.addOption({QStringLiteral("dry-run"),
                          QStringLiteral("Prints what would be done, one line per attachment, "
                                         "and changes and writes nothing.")});
    // Every command, folders included, takes the store options.
    AddStoreOptions(parser);
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Shows this help and ends.")});
}

// A day of the form YYYY-MM-DD, or the reason it is none.
std::optional<QDate> DayOption(const QCommandLineParser& parser, const QString& option,
                               QString& error) {
    // An unset option yields an invalid QDate rather than nullopt, so callers can tell an absent
    // bound (invalid) from a malformed one (nullopt, with error set).
    if (!parser.isSet(option))
        return QDate();
    const QString text = parser.value(option);
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        // Text of the form four, two and two digits that names no calendar day, such as month 13,
        // is "not a real day"; any other text fails the form and gets the form message.
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        error =
            form.match(text).hasMatch()
                ? QStringLiteral("--%1 %2 is not a real day").arg(option, text)
                : QStringLiteral("--%1 %2 is not a day of the form YYYY-MM-DD").arg(option, text);
        return std::nullopt;
    }
    return day;
}

// An age such as 90d, or the reason it is none.
std::optional<std::optional<Age>> AgeOption(const QCommandLineParser& parser, const QString& option,
                                            QString& error) {
    // There are three outcomes: the outer nullopt for a bad value (error set), an empty inner
    // optional when the option is unset, and the age itself.
    if (!parser.isSet(option))
        return std::optional<Age>();
    const std::optional<Age> age = AgeFromText(parser.value(option));
    if (!age)
        error = QStringLiteral("--%1 %2 is no age such as 90d, 6m or 2y")
                    .arg(option, parser.value(option));
    return age ? std::optional<std::optional<Age>>(age) : std::nullopt;
}

// The filters, or none with the reason in error.
std::optional<AttachmentFilters> FiltersOf(const QCommandLineParser& parser, QString& error) {
    AttachmentFilters filters;
    if (parser.isSet(QStringLiteral("larger-than"))) {
        const std::optional<qint64> size =
            SizeFromText(parser.value(QStringLiteral("larger-than")));
        if (!size) {
            error = QStringLiteral("--larger-than %1 is no size such as 500k, 1M or 2G")
                        .arg(parser.value(QStringLiteral("larger-than")));
            return std::nullopt;
        }
        filters.largerThan = *size;
    }
    // parser.value gives empty text for an unset option, and that text goes through as it is.
    filters.types = ListFromText(parser.value(QStringLiteral("type")));
    filters.keepTypes = ListFromText(parser.value(QStringLiteral("keep-type")));
    filters.name = parser.value(QStringLiteral("name"));
    filters.sender = parser.value(QStringLiteral("sender"));
    const auto older = AgeOption(parser, QStringLiteral("older-than"), error);
    // --newer-than is read only when --older-than parsed, so error keeps the first problem found.
    const auto newer =
        older ? AgeOption(parser, QStringLiteral("newer-than"), error) : std::nullopt;
    if (!older || !newer)
        return std::nullopt;
    filters.olderThan = *older;
    filters.newerThan = *newer;
    return filters;
}

// The options, or the one line that says what is wrong with them.
std::optional<CommandOptions> OptionsOf(const QCommandLineParser& parser, const CommandShape& shape,
                                        QString& error) {
    CommandOptions options;
    options.command = QString::fromUtf8(shape.name);
    // Any command other than save gets DeleteAll here, list and folders included.
    options.run.method =
        options.command == QLatin1String("save") ? RunMethod::SaveAll : RunMethod::DeleteAll;
    QStringList positional = parser.positionalArguments();
    // Drops the command name, which the parser reports as the first positional argument.
    positional.removeFirst();
    if (shape.takes & Folder) {
        if (positional.isEmpty()) {
            error = QStringLiteral("no mail folder given (a folder path such as Maildir/Inbox)");
            return std::nullopt;
        }
        // Without its closing separator, Maildir/Inbox/ names the same folder as Maildir/Inbox.
        options.run.folder = WithoutClosingSeparator(positional.takeFirst());
        options.run.withSubfolders =
            (shape.takes & Recursive) && parser.isSet(QStringLiteral("recursive"));
    }
    // Any word left over is a usage error, such as a second folder or a folder given to folders.
    if (!positional.isEmpty()) {
        error = QStringLiteral("unexpected argument %1").arg(positional.first());
        return std::nullopt;
    }
    if (shape.takes & SaveFolder) {
        // An unset --to gives empty text, caught below; whether DIR exists is not checked here.
        options.run.saveFolder = WithHomeExpanded(parser.value(QStringLiteral("to")));
        if (options.run.saveFolder.isEmpty()) {
            error = QStringLiteral("no --to DIR given: where should the attachments go?");
            return std::nullopt;
        }
    }
    if (shape.takes & DateRange) {
        const auto from = DayOption(parser, QStringLiteral("from"), error);
        // --thru is read only when --from parsed, keeping the first error in error.
        const auto thru = from ? DayOption(parser, QStringLiteral("thru"), error) : std::nullopt;
        if (!from || !thru)
            return std::nullopt;
        // The window would quietly check every message and change none.
        if (from->isValid() && thru->isValid() && *from > *thru) {
            error = QStringLiteral("--from %1 is after --thru %2")
                        .arg(from->toString(Qt::ISODate), thru->toString(Qt::ISODate));
            return std::nullopt;
        }
        // With neither bound, the range stays off. A single bound turns it on, and the missing
        // side takes the outermost day: with only --thru given, start becomes QDate(1, 1, 1), so
        // every earlier day passes.
        options.run.dateRangeOn = from->isValid() || thru->isValid();
        options.run.start = from->isValid() ? *from : QDate(1, 1, 1);
        options.run.thru = thru->isValid() ? *thru : QDate(9999, 12, 31);
    }
    if (shape.takes & Filters) {
        const std::optional<AttachmentFilters> filters = FiltersOf(parser, error);
        if (!filters)
            return std::nullopt;
        // Two ways of saying which days, which might contradict each other.
        if (options.run.dateRangeOn && (filters->olderThan || filters->newerThan)) {
            error = QStringLiteral("--from and --thru cannot be combined with --older-than or "
                                   "--newer-than");
            return std::nullopt;
        }
        options.run.filters = *filters;
    }
    if (shape.takes & LogFile) {
        options.run.logFile = WithHomeExpanded(parser.value(QStringLiteral("log")));
        // Logging follows from whether a file was named; an empty --log means no log.
        options.run.logSaves = !options.run.logFile.isEmpty();
    }
    if (shape.takes & DryRun)
        options.dryRun = parser.isSet(QStringLiteral("dry-run"));
    if (shape.takes & Json)
        options.json = parser.isSet(QStringLiteral("json"));
    if (shape.takes & Note)
        options.run.leaveNote = parser.isSet(QStringLiteral("note"));
    // The store options are checked last, so any earlier problem is the one reported.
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
    // Relies on arguments[1] naming a command; for an unknown name ShapeOf is null and this
    // dereference is undefined.
    const CommandShape& shape = *ShapeOf(arguments.value(1));
    QCommandLineParser parser;
    // As the window's command line reads them: "-to" is --to, not -t -o.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    AddOptions(parser, shape);
    QString error;
    // parse, unlike process, neither prints nor exits, so its error takes the same path and exit
    // status as the other usage errors.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
    } else if (parser.isSet(QStringLiteral("help"))) {
        // Help goes to standard output with status 0, since asking for it is no error.
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        exitStatus = ExitDone;
        return std::nullopt;
    } else if (auto options = OptionsOf(parser, shape, error)) {
        return options;
    }
    // Prints, for example, "quillmere save: no --to DIR given: where should the attachments go?
    // (quillmere save --help tells more)".
    PrintError(QString::fromUtf8(shape.name),
               error + QStringLiteral(" (quillmere %1 --help tells more)").arg(shape.name));
    exitStatus = ExitRefused;
    return std::nullopt;
}
