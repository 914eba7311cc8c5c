#pragma once

// Reads the control file of a Debian binary package (".deb"): an ar archive whose members are
// "debian-binary" (format 2.x), then the control data "control.tar" or "control.tar.gz" (as
// the program's own packages carry it), then the files. The update checks with it that the
// package it downloaded is the version it was offered.
//
// The package comes from the network: every size is checked against what is left of the
// archive, and the control data, the file read from it and any name in its tar headers are
// bounded, so a damaged or hostile package ends with a result here, never with a huge
// allocation or a read past its end.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

class DebPackageReader {
public:
    enum class Result {
        Ok,
        CannotOpen,              // the file cannot be opened
        NotAPackage,             // no ar archive, or its first member is not "debian-binary"
        UnsupportedFormat,       // a package format other than 2.x
        UnsupportedCompression,  // control data compressed other than with gzip (xz, zstd)
        Damaged,                 // a header, a size, the compressed data or a tar header is wrong
        NoControlFile,           // no control data, or no "control" file in it (or its last entry is none)
        TooLarge,                // control data or its "control" file beyond the limits below
    };

    // The control data's members and its decompressed size are limited: a package's control
    // data holds a few small files (the largest the list of file digests).
    static constexpr uint64_t kMaxControlMemberSize = 16 * 1024 * 1024;
    static constexpr uint64_t kMaxControlDataSize = 64 * 1024 * 1024;
    static constexpr uint64_t kMaxControlFileSize = 1024 * 1024;

    // The bytes of the package's "control" file (without a trailing line of its own added): of
    // its last entry in the control data, which dpkg's unpacking leaves in place.
    static Result ReadControlFile(const std::string& path, std::string& control);
    static Result ReadControlFile(std::istream& in, std::string& control);

    // The value of a field of the control file's first paragraph, the name compared without
    // regard to case; white space around the value is dropped and continuation lines are kept,
    // each after a line break. False when the paragraph has no such field.
    static bool GetField(std::string_view control, std::string_view name, std::string& value);

    // A short English text for the log.
    static const char* Describe(Result result);
};
