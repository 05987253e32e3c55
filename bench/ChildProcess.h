#pragma once

#include <QByteArray>
#include <QStringList>

// What a finished child process left: its exit code, what it printed, its
// wall time and the peak of its resident memory, as the kernel counted them.
struct ChildOutcome {
    int exitCode = -1;
    QByteArray output;
    double seconds = 0;
    long peakRssMegabytes = 0;
};

// Runs program with arguments, in this process's environment, and waits for
// it; stderr is passed through.
ChildOutcome RunChild(const QString& program, const QStringList& arguments);
