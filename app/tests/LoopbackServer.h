#pragma once

// A libsoup server for the shell's network tests: 127.0.0.1 at a free port, IPv4 only, answering
// through the handler on the test's main loop.

#include <string>

#include <libsoup/soup.h>

// The listening server, or null after a test failure that says why; `port` is its port.
SoupServer* ListenOnLoopback(SoupServerCallback handler, gpointer data, int& port);

// "http://127.0.0.1:<port>" followed by the path.
std::string LoopbackUrl(int port, const std::string& path);
