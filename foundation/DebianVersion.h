#pragma once

// A Debian package version, "[epoch:]upstream[-revision]", read and ordered as dpkg reads and
// orders versions: the epoch as a number, then the upstream version and the revision each
// compared piece by piece (runs of non-digits by character, "~" before everything, letters
// before other characters; runs of digits as numbers).

#include <cstdint>
#include <string>
#include <string_view>

class DebianVersion {
public:
    // False, leaving the version as it was, for a text dpkg refuses or warns about: empty or
    // with white space inside, an epoch that is not a number within 31 bits, an empty upstream
    // version or revision, an upstream version that does not begin with a digit, or a
    // character outside letters, digits and ".+~" (and "-" and ":" where they cannot be the
    // separators). White space around the whole is dropped.
    static bool Parse(std::string_view text, DebianVersion& version);

    // Below, at or above zero as `a` orders before, with or after `b`.
    static int Compare(const DebianVersion& a, const DebianVersion& b);

    int32_t GetEpoch() const { return epoch; }
    const std::string& GetUpstream() const { return upstream; }
    const std::string& GetRevision() const { return revision; }

private:
    int32_t epoch = 0;
    std::string upstream;
    std::string revision;
};
