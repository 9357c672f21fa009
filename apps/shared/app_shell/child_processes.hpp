// Starting other programs as child processes: the program's own executable for a new window,
// a sibling program for a document, xdg-open for links and files. Every child is started with an
// argument vector (never through a shell) and inherits only descriptors 0, 1 and 2. The children
// share one list of the process, from which ended ones are reaped so none stays a zombie.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestova::app {

// Starts the program at `path` with argv = [path, args...] (posix_spawn). The child's id, or -1
// when it could not be started (missing or not executable file, no resources).
pid_t start_program(const std::string& path, const std::vector<std::string>& args);

// The same for a program found on PATH by its `name` (posix_spawnp), argv = [name, args...].
pid_t start_program_on_path(const std::string& name, const std::vector<std::string>& args);

// Waits, without blocking, for every listed child that has ended and drops it from the list.
// Programs call it once per frame.
void reap_children();

// True while `pid` is a listed child that has not ended; a child found ended is reaped here.
bool child_running(pid_t pid);

}  // namespace kestova::app
