#pragma once

// An X server of its own with one screen of the given size ("1366x768x24"), opened as GDK's default
// display for as long as the object lives, so windows made meanwhile go to it: sizes and places
// that depend on the screen are tested on the screens users have.

#include <string>

#include <sys/types.h>

typedef struct _GdkDisplay GdkDisplay;

class SmallScreen {
public:
    explicit SmallScreen(const std::string& size);
    ~SmallScreen();
    SmallScreen(const SmallScreen&) = delete;
    SmallScreen& operator=(const SmallScreen&) = delete;

    bool IsOpen() const { return display != nullptr; }

private:
    pid_t server = -1;
    GdkDisplay* display = nullptr;
    GdkDisplay* previous = nullptr;
};
