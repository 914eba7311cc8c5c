#pragma once

#include <gdk/gdk.h>

#include "foundation/Clipboard.h"

// The clipboard on GTK: the CLIPBOARD selection of the default display,
// offered under one private target only, "com.fernwicklabs.orveltimeline2".
// Without a display every operation does nothing.
class OVGTKClipboard : public Clipboard {
public:
    // The target's name, which other instances of the program also look for.
    static constexpr const char* kFormatName = "com.fernwicklabs.orveltimeline2";

    OVGTKClipboard();

    void SetText(std::string text) override;
    std::string GetText() override;
    bool HasText() override;

private:
    GdkAtom format;
};
