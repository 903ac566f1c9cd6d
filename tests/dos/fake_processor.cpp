// A stand-in command processor.  Writes to $FAKE_PROCESSOR_LOG the file it
// was started from, its arguments and whether the report handle is open,
// one item a line, then exits with $FAKE_PROCESSOR_STATUS.
#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const char* log = std::getenv("FAKE_PROCESSOR_LOG");
    if (log == nullptr) return 100;
    const char* report = std::getenv("CMDPROC_REPORT_FD");
    const bool report_open = report != nullptr && fcntl(std::atoi(report), F_GETFD) >= 0;

    std::ofstream out(log);
    std::error_code failed;
    out << "exe " << std::filesystem::read_symlink("/proc/self/exe", failed).string() << "\n";
    for (int i = 0; i < argc; ++i) out << "argv " << argv[i] << "\n";
    out << "report " << (report_open ? "open" : "closed") << "\n";
    const char* status = std::getenv("FAKE_PROCESSOR_STATUS");
    return status != nullptr ? std::atoi(status) : 0;
}
