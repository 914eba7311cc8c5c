#pragma once

// An XML file in memory: one root element and its tree. Reading goes through tinyxml2 after the
// text has been made valid UTF-8; writing produces the program's fixed layout (declaration line,
// one tab per depth, line feeds, never self-closing), writes "?" for every byte XML cannot hold
// (ToXmlText), so that whatever it writes reads back, and replaces the file atomically.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/OVDocumentError.h"
#include "foundation/XmlElement.h"

namespace tinyxml2 {
class XMLElement;
}

class XmlDocument {
public:
    explicit XmlDocument(std::unique_ptr<XmlElement> root);
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    virtual ~XmlDocument();

    XmlElement* GetRoot();
    const XmlElement* GetRoot() const;

    // Reads and parses a file. On failure returns null and sets error's code and message:
    // 7 "Could not open file for reading: <path>", else as Parse.
    // Only regular files are read (a named pipe or a device gives code 7 at once).
    static std::unique_ptr<XmlDocument> ReadFile(const std::string& path, OVDocumentError& error);
    // The same with a smaller cap on the file's size, applied while reading (code 1 beyond it).
    static std::unique_ptr<XmlDocument> ReadFile(const std::string& path, OVDocumentError& error, uint64_t maxBytes);
    // Parses a whole document text. On failure returns null and sets error's code and message:
    // 5 invalid UTF-8, 1 no "<?xml" at the very start, 1 a parser error (nesting deeper than the
    // parser's limit included) or no element. On success the record is left untouched. Every
    // text and attribute value of the tree is valid UTF-8 without control bytes other than tab,
    // line feed and carriage return, character references included ("?" stands for the rest).
    static std::unique_ptr<XmlDocument> Parse(const std::string& text, OVDocumentError& error);
    // Parses one element of a small markup subset (XmlDocumentFragment.cpp) from the front of
    // `markup`, leaving in it whatever follows the end tag. Null with code 1 on failure.
    static std::unique_ptr<XmlElement> ParseFragment(std::string& markup, OVDocumentError& error);

    // The declaration line, a line feed, then the root's markup.
    std::string ToString() const;
    // Writes ToString() to a temporary file beside `path` and renames it over `path`, so the old
    // file survives any failure. False with code 7 and a message when the file was not written.
    bool WriteFile(const std::string& path, OVDocumentError& error) const;

private:
    static std::unique_ptr<XmlElement> ConvertTree(const tinyxml2::XMLElement& sourceRoot);

    std::unique_ptr<XmlElement> root;
};
