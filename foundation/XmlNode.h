#pragma once

// Base of the library's own XML tree (elements and attributes). Every XML file of the program
// is read into and written from this tree; parsing is delegated to tinyxml2 (XmlDocument).

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Color.h"

class XmlElement;
namespace FLLibrary {
class FLData;
}

class XmlNode {
public:
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;
    virtual ~XmlNode();

    // The node's markup; `depth` is the indentation in tabs (attributes ignore it).
    virtual std::string ToString(int depth) const = 0;

    std::string GetName() const;
    void SetName(const std::string& name);
    // An element's text or an attribute's value.
    std::string GetValue() const;
    void SetValue(const std::string& value);
    // A raw value is markup written verbatim instead of escaped; reading never sets it.
    void SetRaw(bool raw);
    // The value as written: what XML cannot hold made "?" (ToXmlText), then unchanged when raw,
    // else escaped with XmlEscape.
    std::string GetEscapedValue() const;

    // The element holding this node; null for a root, detached or not yet added node.
    XmlElement* GetParent() const;
    void SetParent(XmlElement* parent);

    // Typed getters over the value text; none of them fails.
    // A string value holding the text.
    FLLibrary::FLData GetData() const;
    // Like std::stoi: leading white space, optional sign, decimal digits, rest ignored; 0 when
    // there is no digit or the number is out of range.
    int32_t GetInt() const;
    int64_t GetInt64() const;
    // Like std::stof, independent of the locale: 0 when nothing reads or out of range.
    float GetFloat() const;
    // Four numbers separated by spaces: red, green, blue, alpha; opaque black unless exactly
    // four pieces all convert.
    Color GetColor() const;

    // Typed setters of the value text.
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetInt64(int64_t value);

    // Nodes are released with plain delete (std::unique_ptr) whichever way they were made: one
    // at a time from the general heap, or by the reader from blocks shared by a parsed tree.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size) noexcept;

protected:
    XmlNode() = default;
    XmlNode(std::string name, std::string value);
    // Builds the texts in place from the parser's own strings (no temporary copies).
    XmlNode(const char* name, const char* value);

    // Storage for the nodes of one parsed tree, carved from large blocks: a file of a million
    // elements would otherwise cost a million heap allocations and as many frees. A block is
    // returned to the heap once the allocator has moved past it and its last node is deleted,
    // so nodes detached from a parsed tree may outlive the tree and the allocator.
    class BlockAllocator {
    public:
        BlockAllocator() = default;
        BlockAllocator(const BlockAllocator&) = delete;
        BlockAllocator& operator=(const BlockAllocator&) = delete;
        ~BlockAllocator();
        void* Allocate(std::size_t size);

        struct Block;

    private:
        void Seal();

        Block* block = nullptr;
        char* next = nullptr;
        char* end = nullptr;
        std::size_t allocated = 0;  // nodes handed out from the current block
        std::size_t nextBlockBytes = 0;
    };
    static void* operator new(std::size_t size, BlockAllocator& allocator);
    // Only reached when a constructor throws after a block allocation.
    static void operator delete(void* pointer, BlockAllocator& allocator) noexcept;

    XmlElement* parent = nullptr;
    std::string name;
    std::string value;
    bool raw = false;

    // The tree builder and writer reach the fields directly to avoid copies.
    friend class XmlDocument;
    friend class XmlElement;
};
