#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The result record of file readers, model readers and document open and save. The caller
// creates it, passes it by reference and tests `code` afterwards; an operation that fails sets
// `code` and `message` together and one that succeeds leaves the record as it was.
struct OVDocumentError {
    int32_t code = 0;                  // 0 for success
    std::string message;               // UTF-8
    std::vector<std::string> details;  // warnings that did not make the operation fail
};
