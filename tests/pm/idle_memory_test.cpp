// What an idle process gives back must leave every byte it reads as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/pm/core/queue.h"

namespace {

// A file of pages: page i filled with the byte 'a' + i.
struct PageFile {
    static constexpr int kPages = 4;
    long page = sysconf(_SC_PAGESIZE);
    std::string path;
    int fd = -1;
    PageFile() {
        char name[] = "/tmp/idle-memory-XXXXXX";
        fd = mkstemp(name);
        path = name;
        for (int i = 0; i < kPages; ++i) {
            const std::string bytes(std::size_t(page), char('a' + i));
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        }
    }
    ~PageFile() {
        close(fd);
        unlink(path.c_str());
    }
    char* Map(int prot, int flags) const {
        void* at = mmap(nullptr, std::size_t(page) * kPages, prot, flags, fd, 0);
        EXPECT_NE(at, MAP_FAILED);
        return static_cast<char*>(at);
    }
};

TEST(IdleMemory, EveryMappingReadsTheSameAfterwards) {
    PageFile file;
    const std::size_t size = std::size_t(file.page) * PageFile::kPages;
    // As a library's relocated data: private, written, then made read-only.
    char* relocated = file.Map(PROT_READ | PROT_WRITE, MAP_PRIVATE);
    std::memset(relocated + file.page, 'R', std::size_t(file.page));
    ASSERT_EQ(mprotect(relocated, size, PROT_READ), 0);
    // Written and still writable, private and shared.
    char* written = file.Map(PROT_READ | PROT_WRITE, MAP_PRIVATE);
    std::memset(written, 'W', std::size_t(file.page));
    char* shared = file.Map(PROT_READ | PROT_WRITE, MAP_SHARED);
    std::memset(shared + 2 * file.page, 'S', std::size_t(file.page));
    // As code: read-only, never written, read through.
    char* code = file.Map(PROT_READ, MAP_PRIVATE);
    ASSERT_EQ(code[0], 'a');
    const void* heap = std::malloc(1 << 20);
    ASSERT_NE(heap, nullptr);
    std::memset(const_cast<void*>(heap), 'H', 1 << 20);

    pm::DropUnchangedFileMappings();

    for (int i = 0; i < PageFile::kPages; ++i) {
        const char inFile = i == 2 ? 'S' : char('a' + i);  // the shared write went to the file
        EXPECT_EQ(relocated[i * file.page], i == 1 ? 'R' : inFile) << "page " << i;
        EXPECT_EQ(written[i * file.page + file.page - 1], i == 0 ? 'W' : inFile) << "page " << i;
        EXPECT_EQ(shared[i * file.page], inFile) << "page " << i;
        EXPECT_EQ(code[i * file.page], inFile) << "page " << i;
    }
    EXPECT_EQ(static_cast<const char*>(heap)[(1 << 20) - 1], 'H');
    std::free(const_cast<void*>(heap));
    for (char* at : {relocated, written, shared, code}) munmap(at, size);
}

// Dropping the mappings comes at most once every kCodeDropEveryMs, and a
// release while it waits its turn is not forgotten: the wait's end says when.
TEST(IdleMemory, GivingBackWaitsItsTurnAndIsNotForgotten) {
    constexpr ULONG t = 1000, every = pm::kCodeDropEveryMs;
    EXPECT_EQ(pm::GiveBackIdleMemory(t, false), -1) << "nothing was released";
    EXPECT_EQ(pm::GiveBackIdleMemory(t, true), -1) << "the first time, at once";
    EXPECT_EQ(pm::GiveBackIdleMemory(t + 2000, false), -1) << "nothing released since";
    EXPECT_EQ(pm::GiveBackIdleMemory(t + 3000, true), int(every - 3000));
    EXPECT_EQ(pm::GiveBackIdleMemory(t + 4000, false), int(every - 4000)) << "still waiting";
    EXPECT_EQ(pm::GiveBackIdleMemory(t + every, false), -1) << "its turn";
    EXPECT_EQ(pm::GiveBackIdleMemory(t + every + 1, false), -1) << "done";
    EXPECT_EQ(pm::GiveBackIdleMemory(t + 2 * every + 1, true), -1) << "a turn long past";
}

}  // namespace
