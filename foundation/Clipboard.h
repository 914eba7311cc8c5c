#pragma once

#include <string>

// Moves text between the program's own copy and paste commands through the
// system clipboard, under a format of the program's own, so that other
// programs do not take it for plain text and plain text from them is not
// offered for paste.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Puts the text up to its first zero byte on the clipboard.
    virtual void SetText(std::string text) = 0;
    // The text under the program's format, or the empty text.
    virtual std::string GetText() = 0;
    // Whether the clipboard holds the program's format.
    virtual bool HasText() = 0;
};

// The one clipboard object; null until the shell (or a test) installs one.
inline Clipboard* gClipboard = nullptr;
