#pragma once
#include <QString>

namespace statuscode {

// The status page's address as citizens reach it ("https://urbanism.example.ro"
// or one under a path, behind a reverse proxy), kept in the shared settings
// so every workstation prints the same on its slips. Empty: the office runs
// no page, and slips print neither address nor QR code.
inline constexpr char kAddressSection[] = "CONST";
inline constexpr char kAddressKey[] = "ADRESASTARE";
inline constexpr int kMaxAddressLength = 200;

// Why `text` cannot be the page's address, for the administrator; empty
// when it can (an empty text included). An address is http or https, names
// a host, and carries no user, password, query or fragment: it is printed
// on paper and opened by whoever scans the slip.
QString addressRefusal(const QString& text);

// `text` as stored: blanks around it and a final "/" dropped.
QString normalizedAddress(const QString& text);

// The page's answer for one request: what the slip's QR code opens.
QString answerLink(const QString& address, qint64 nrcere, int year, const QString& code);

} // namespace statuscode
