// cmdproc: the command processor that system() runs as "cmdproc /c TEXT".
//   /c start TEXT   runs TEXT through /bin/sh without waiting for it
//   /c start        starts an interactive shell without waiting for it
//   /c TEXT         runs TEXT through /bin/sh and exits with its status
#include <signal.h>

#include <cstdio>

#include "platform/cmd/commands.h"
#include "platform/cmd/report.h"
#include "platform/cmd/request.h"

int main(int argc, char** argv) {
    // A report reader that has gone must not kill us; children get the
    // default handling back when they are started.
    signal(SIGPIPE, SIG_IGN);
    TakeReportHandle();

    const auto request = ParseRequest(argc, argv);
    if (!request) {
        std::fputs("usage: cmdproc /c COMMAND  (start COMMAND: without waiting; start alone: a shell)\n", stderr);
        return 2;
    }
    switch (request->kind) {
    case RequestKind::Run: return RunAndWait(request->text);
    case RequestKind::Start: return StartDetached(request->text);
    case RequestKind::Shell: return StartInteractiveShell();
    }
    return 2;
}
