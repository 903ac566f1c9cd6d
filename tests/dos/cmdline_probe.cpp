// Writes its command-line block to standard output: the name, a zero byte,
// the arguments, a zero byte.
#include <cstdio>
#include <cstring>

#include "platform/api/dos.h"

int main() {
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    if (DosGetInfoBlocks(&tib, &pib) != NO_ERROR) return 1;
    const char* name = pib->pib_pchcmd;
    const char* arguments = name + std::strlen(name) + 1;
    const std::size_t size = std::strlen(name) + 1 + std::strlen(arguments) + 1;
    std::fwrite(name, 1, size, stdout);
    return tib->tib_ordinal == 1 ? 0 : 2;
}
