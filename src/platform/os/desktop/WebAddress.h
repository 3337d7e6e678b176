#pragma once

class QUrl;

namespace os {

// Whether the program may fetch an address at all: https anywhere, plain
// http only to the loopback interface (a local service or a test server).
// Addresses that a service hands out (an update package, a redirect) obey
// the same rule as the ones the program builds itself.
bool webAddressAllowed(const QUrl& url);

} // namespace os
