// The process and thread information blocks.  The command-line block is
// built once from /proc/self/cmdline, so it shows the arguments exactly as
// the program was started with them.
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/api/dos.h"

namespace {

std::vector<std::string> ArgumentsOfThisProcess() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < raw.size()) {
        std::string::size_type end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        arguments.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::string CommandLineBlock(const std::vector<std::string>& arguments) {
    std::string block = arguments.empty() ? std::string() : arguments.front();
    block.push_back('\0');
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) block.push_back(' ');
        block += arguments[i];
    }
    block.push_back('\0');
    return block;
}

struct ProcessBlocks {
    ProcessBlocks() : commandLine(CommandLineBlock(ArgumentsOfThisProcess())) {
        pib.pib_ulpid = static_cast<ULONG>(getpid());
        pib.pib_ulppid = static_cast<ULONG>(getppid());
        pib.pib_hmte = 0;
        pib.pib_pchcmd = commandLine.data();
        pib.pib_pchenv = nullptr;
        pib.pib_flstatus = 0;
        pib.pib_ultype = 3;  // a window system program
    }
    ProcessBlocks(const ProcessBlocks&) = delete;
    ProcessBlocks& operator=(const ProcessBlocks&) = delete;

    std::string commandLine;  // name, zero, arguments joined by blanks, zero
    PIB pib{};                // its pib_pchcmd points into command_line
};

ProcessBlocks& TheProcessBlocks() {
    static ProcessBlocks blocks;  // built on first use; thread-safe by the language
    return blocks;
}

ULONG OrdinalOfThisThread() {
    static std::atomic<ULONG> lastOrdinal{1};
    if (gettid() == getpid()) return 1;
    return ++lastOrdinal;
}

}  // namespace

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    if (pptib != nullptr) {
        thread_local TIB tib{OrdinalOfThisThread(), nullptr, nullptr};
        *pptib = &tib;
    }
    if (pppib != nullptr) *pppib = &TheProcessBlocks().pib;
    return NO_ERROR;
}
