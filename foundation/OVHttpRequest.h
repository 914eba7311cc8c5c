#pragma once

#include <map>
#include <string>

// One HTTP request as the manager carries it out. Every request the program
// makes is a GET without headers or body; the rest is there for the
// transport to honour when filled.
struct OVHttpRequest {
    std::string url;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    std::string body;
};
