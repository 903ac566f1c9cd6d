// Prints COMSPEC as the platform's start-up left it, or "(unset)".
#include <cstdio>
#include <cstdlib>

#include "platform/api/crt.h"

int main(int argc, char**) {
    // Naming system() links the run-time library's start-up code in.
    if (argc > 100) return system("");
    const char* comspec = std::getenv("COMSPEC");
    std::printf("%s\n", comspec != nullptr ? comspec : "(unset)");
    return 0;
}
