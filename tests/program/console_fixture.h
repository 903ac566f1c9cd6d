// Runs the console window's real procedures on the headless host, with
// pipes of the test's own in place of the process's standard handles.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/headless/headless.h"
#include "tests/support/headless_window.h"
#include "window/console.h"

namespace test {

// The program tests' name for Pump: dispatches what is waiting now.
inline constexpr auto& PumpPending = Pump;

// The whole text of a multi-line edit control.
std::string PaneText(HWND hwndMle);

class Console : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

public:
    // Loads the console window with a title, as the program does.
    void Open(const char* title = "test");
    // Destroys the window and ends its output reader.
    void CloseConsole();
    // Writes bytes into the output pipe, as the command would.
    void WriteOutput(const std::string& bytes);
    // What has arrived on the command's standard input so far.
    std::string ReadInput();
    // Host input, as the user's keyboard gives it.
    void Key(unsigned vk, unsigned character, bool up, bool shift = false, bool repeat = false, bool ctrl = false);
    void Type(const std::string& utf8);

    HWND hwndFrame = 0;
    HWND hwndClient = 0;
    HWND hwndOutput = 0;
    HWND hwndInput = 0;
    std::string profilePath;
    int readers = 0;                         // windows opened, each with an output reader to end
    std::vector<std::string> readerThreads;  // the ids of their reader threads, in /proc/self/task
};

}  // namespace test
