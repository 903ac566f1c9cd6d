// Entries of raw bytes: what goes in comes out, and the edges of the buffer
// contract the header promises.
#include <cstring>
#include <thread>
#include <vector>

#include "tests/prf/profile_fixture.h"

namespace prf_test {
namespace {

using Entries = ProfileTest;

// Stores values that string handling would cut short or alter, then compares both the bytes and
// the reported size after the profile is reopened.
TEST_F(Entries, ValuesComeBackByteForByteAfterReopening) {
    std::string every_byte;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
    std::string large(100000, '\0');
    // Gives a pattern over 0 to 250 that repeats only every 251 bytes (0, 138, 25, ...), so a
    // block lost or shifted by a power of two would show.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7919 % 251);
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"EMPTY", ""},
        {"ONE_ZERO", std::string(1, '\0')},
        {"ZEROS_INSIDE", std::string("a\0b\0\0c", 6)},
        {"EVERY_BYTE", every_byte},
        {"LARGE", large},
    };
    ASSERT_TRUE(put("APP", "REPLACED", "a longer value than the next"));
    // The shorter value must replace the longer one whole, with no tail of the old one left
    // behind.
    ASSERT_TRUE(put("APP", "REPLACED", "x"));
    for (const auto& [key, value] : entries) ASSERT_TRUE(put("APP", key, value)) << key;

    prf::ResetProfileForTests();  // read from the file, not from a cache
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(get("APP", key), value) << key;
        // Starts at a value no entry has, so a call that succeeds without setting the size is
        // noticed, also for EMPTY, where 0 is expected.
        ULONG size = 12345;
        EXPECT_TRUE(PrfQueryProfileSize(HINI_USERPROFILE, "APP", key.c_str(), &size)) << key;
        EXPECT_EQ(size, value.size()) << key;
    }
    EXPECT_EQ(get("APP", "REPLACED"), "x");
}

// Tries a missing key both in an application that exists and in one that does not; the two must
// look the same to the caller.
TEST_F(Entries, MissingEntryLeavesBufferAndSizeUntouched) {
    ASSERT_TRUE(put("APP", "PRESENT", "value"));
    for (const char* app : {"APP", "OTHER_APP"}) {
        char buffer[16];
        std::memset(buffer, 0xAA, sizeof buffer);
        ULONG size = 11;
        EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, app, "ABSENT", buffer, &size)) << app;
        EXPECT_EQ(size, 11u) << app;
        // The cast is needed because a signed char holding 0xAA compares as -86.
        for (char byte : buffer) EXPECT_EQ(static_cast<unsigned char>(byte), 0xAA) << app;
        EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, app, "ABSENT", &size)) << app;
        EXPECT_EQ(size, 11u) << app;
    }
}

// With room for 4 of the 10 bytes the call returns FALSE, copies 0123 and sets the size to 4. Room
// for exactly 10 is enough for TRUE, as no terminator is added.
TEST_F(Entries, LongerEntryFillsTheBufferAndReturnsFalse) {
    ASSERT_TRUE(put("APP", "KEY", "0123456789"));
    struct Case {
        ULONG buffer_size;
        BOOL whole;
    };
    for (const Case& c : {Case{0, FALSE}, Case{4, FALSE}, Case{9, FALSE}, Case{10, TRUE}, Case{16, TRUE}}) {
        // One byte more than the largest size offered, so that buffer[copied] stays within the
        // array in each case.
        char buffer[17];
        std::memset(buffer, '#', sizeof buffer);
        ULONG size = c.buffer_size;
        EXPECT_EQ(PrfQueryProfileData(HINI_USERPROFILE, "APP", "KEY", buffer, &size), c.whole) << c.buffer_size;
        const ULONG copied = std::min<ULONG>(c.buffer_size, 10);
        EXPECT_EQ(size, copied) << c.buffer_size;
        // Built by length, since the copied bytes carry no terminating zero.
        EXPECT_EQ(std::string(buffer, copied), std::string("0123456789", copied)) << c.buffer_size;
        EXPECT_EQ(buffer[copied], '#') << "wrote past the copied bytes, buffer " << c.buffer_size;
    }
}

TEST_F(Entries, NullDataDeletesTheKeyAndNullKeyTheApplication) {
    ASSERT_TRUE(put("A", "K1", "1"));
    ASSERT_TRUE(put("A", "K2", "2"));
    // Has the same key name as an entry in A, to show that deleting in A does not reach into B.
    ASSERT_TRUE(put("B", "K1", "3"));

    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", "K1", nullptr, 0));
    EXPECT_EQ(get("A", "K1"), std::nullopt);
    EXPECT_EQ(get("A", "K2"), "2");

    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "A", nullptr, nullptr, 0));
    EXPECT_EQ(get("A", "K2"), std::nullopt);
    EXPECT_EQ(get("B", "K1"), "3");
}

TEST_F(Entries, OtherHandlesAndNullArgumentsAreRefused) {
    ASSERT_TRUE(put("APP", "KEY", "value"));
    char buffer[8];
    ULONG size = sizeof buffer;
    for (HINI other : {HINI(0), HINI(1), HINI(0xFFFFFFFEu)}) {
        EXPECT_FALSE(PrfWriteProfileData(other, "APP", "KEY", "new", 3)) << other;
        // If this were accepted it would delete the whole application, which the last check of the
        // test would reveal.
        EXPECT_FALSE(PrfWriteProfileData(other, "APP", nullptr, nullptr, 0)) << other;
        EXPECT_FALSE(PrfQueryProfileData(other, "APP", "KEY", buffer, &size)) << other;
        EXPECT_FALSE(PrfQueryProfileSize(other, "APP", "KEY", &size)) << other;
    }
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, nullptr, "KEY", "new", 3));
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, nullptr, "KEY", buffer, &size));
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "APP", nullptr, buffer, &size));
    // A null buffer is refused even though the size is given, and the same goes for a null size
    // with a good buffer.
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "APP", "KEY", nullptr, &size));
    EXPECT_FALSE(PrfQueryProfileData(HINI_USERPROFILE, "APP", "KEY", buffer, nullptr));
    EXPECT_FALSE(PrfQueryProfileSize(HINI_USERPROFILE, "APP", "KEY", nullptr));
    EXPECT_EQ(get("APP", "KEY"), "value");  // none of the refused writes got through
}

// Eight threads write and read back 50 keys each in one application, 400 entries in all, with
// names such as T3_K7 that no two threads share.
TEST_F(Entries, ThreadsShareTheConnection) {
    constexpr int threads = 8, keys_per_thread = 50;
    std::vector<std::thread> workers;
    // Sized before the threads start, with one slot for each, so they count without a lock and the
    // main thread reads the counts after the joins.
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &failures] {
            for (int k = 0; k < keys_per_thread; ++k) {
                const std::string key = "T" + std::to_string(t) + "_K" + std::to_string(k);
                // A failed put counts once and skips the get.
                if (!put("THREADS", key, key) || get("THREADS", key) != key) ++failures[t];
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    // Reading all again after the joins catches an entry that was there for its own thread but was
    // lost to a later write by another.
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < keys_per_thread; ++k) {
            const std::string key = "T" + std::to_string(t) + "_K" + std::to_string(k);
            EXPECT_EQ(get("THREADS", key), key);
        }
}

}  // namespace
}  // namespace prf_test
