#pragma once

#include "mailstore/StoreOptions.h"

#include <QCommandLineParser>
#include <QStringList>

// The program's command line, parsed before anything needs a display. Every
// option is defined here once, so the window program and the commands that
// run without a window read the same line the same way.
class CommandLine {
public:
    CommandLine();

    // False on a usage error: an unknown option, a missing or wrong value, an
    // argument nobody takes. UsageError() then says which.
    bool Parse(const QStringList& arguments);
    QString UsageError() const;

    bool HelpAsked() const;
    bool VersionAsked() const;
    // Needs the application object, for the program's name in the usage line.
    QString HelpText() const;
    static QString VersionText();

    StoreOptions Stores() const;

    QCommandLineParser parser;

private:
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QString m_storeError;
};
