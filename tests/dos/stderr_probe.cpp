// Writes a line's start to standard error through C's stdio, without its
// line break, and waits for standard input to end: whether the text comes
// through while it waits shows how standard error is buffered.
#include <cstdio>

int main() {
    std::fputs("progress 42%\r", stderr);
    while (std::getchar() != EOF) {}
    return 0;
}
