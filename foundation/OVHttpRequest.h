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
    // Only an https address, and no redirect to another origin or away from
    // https: anything else fails as a request without a response. For what the
    // program installs and the feed that offers it.
    bool httpsOnly = false;
};
