// The three things the command processor does.  Each returns its exit status.
#pragma once

#include <string>
#include <vector>

class ChildLaunch;

// /bin/sh -c -- text, waited for: its exit status (128 + signal when killed).
int RunAndWait(const std::string& text);

// /bin/sh -c -- text in a session of its own, not waited for.
int StartDetached(const std::string& text);

// An interactive shell in a session of its own, not waited for.
int StartInteractiveShell();

// Starts command (its argv, first the path) as start does: a new session,
// line-buffered output where stdbuf can arrange it, unbuffered Python,
// TERM=dumb, and its process group reported.
int StartInOwnSession(const std::vector<std::string>& command, ChildLaunch& launch);
