/*
 * Launches a helper with posix_spawn. It builds a null-terminated argv from the command line, then
 * sets up file actions and attributes that the spawn applies in the child before the program runs.
 */
#include "processes/ChildSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

pid_t ChildSpawn::start (const juce::StringArray& commandLine, int input, int output, int& error)
{
    // JUCE keeps its strings as UTF-8: these point into commandLine, which outlives the spawn.
    std::vector<char*> argv;

    for (const auto& argument : commandLine)
        argv.push_back (const_cast<char*> (argument.toRawUTF8()));

    // execve-style argument vectors must end with a null pointer.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Closes every descriptor above standard error in the child, so only the three set up here
    // remain.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setsigmask (&attributes, &noSignals);
    posix_spawnattr_setsigdefault (&attributes, &allSignals);
    // Group 0 puts the child in a new group whose id is its own pid.
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t process = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    error = posix_spawn (&process, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    // error holds posix_spawn's return code, not errno.
    return error == 0 ? process : -1;
}
