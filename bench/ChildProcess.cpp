/*
 * Spawns a program with posix_spawn, its stdout redirected into a temporary file, then waits for
 * it with wait4. It returns the exit code, the captured output, the wall time and the peak RSS. If
 * the file cannot be opened, the spawn fails or the wait fails, the default outcome with exit code
 * -1 is returned.
 */
#include "ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

ChildOutcome RunChild(const QString& program, const QStringList& arguments) {
    ChildOutcome outcome;
    QTemporaryFile output;
    if (!output.open())
        return outcome;
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.handle(), STDOUT_FILENO);
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    // argv[0] is used as the path; posix_spawn does not search PATH.
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child)
        return outcome;
    outcome.seconds = timer.nsecsElapsed() / 1e9;
    // A child ended by a signal counts as exit code -1.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // ru_maxrss is counted in kilobytes, so 524288 becomes 512 MB.
    outcome.peakRssMegabytes = usage.ru_maxrss / 1024;
    output.seek(0);
    outcome.output = output.readAll();
    return outcome;
}
