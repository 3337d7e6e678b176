/*
 * Walks the request line, then the fields up to the blank line, and gives back an incomplete,
 * refused or complete head. Nothing is kept between calls: a caller holding an unfinished head
 * adds bytes and parses again from the start. The pieces are views into the caller's bytes while
 * parsing; what the result keeps of them is copied, so it outlives the buffer.
 */
#include "status/HttpRequestHead.h"

namespace status {

namespace {

HttpRequestHead refused(int status)
{
    HttpRequestHead h;
    h.outcome = HttpRequestHead::Outcome::Refused;
    h.status = status;
    return h;
}

bool isTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// Visible ASCII only: a target with blanks, controls or bytes above 127 is
// no target this page ever links to.
bool isTargetChar(char c) { return c > 0x20 && c < 0x7f; }

// Without the cast, bytes above 127 would be negative where char is signed and fail the 0x20 test.
bool isFieldValueChar(char c) { return c == '\t' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f); }

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t'))
        v.chop(1);
    return v;
}

// Whole items are compared, ignoring case: the list "keep-alive, Close" holds "close", the list
// "closed" does not.
bool hasToken(QByteArrayView list, QByteArrayView token)
{
    for (QByteArrayView rest = list; !rest.isEmpty();) {
        const qsizetype comma = rest.indexOf(',');
        const QByteArrayView item = trimmed(comma < 0 ? rest : rest.first(comma));
        if (item.compare(token, Qt::CaseInsensitive) == 0)
            return true;
        rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
    }
    return false;
}

} // namespace

HttpRequestHead HttpRequestHead::parse(QByteArrayView bytes)
{
    // Lines end in CRLF; a bare LF is taken too, as most servers do.
    const qsizetype lineEnd = bytes.first(std::min(bytes.size(), kMaxRequestLine + 2)).indexOf('\n');
    if (lineEnd < 0) {
        // What is no method is refused at once, without waiting for a line
        // that may never come (a TLS hello on the plain port, say).
        for (char c : bytes.first(std::min<qsizetype>(bytes.size(), 16))) {
            if (c == ' ')
                break;
            if (!isTokenChar(c))
                return refused(400);
        }
        return bytes.size() > kMaxRequestLine ? refused(414) : HttpRequestHead{};
    }
    QByteArrayView line = bytes.first(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    // The search above spans two bytes more than the limit, to leave room for CRLF. A line of 2049
    // bytes ended by a bare LF is therefore found, and is refused here.
    if (line.size() > kMaxRequestLine)
        return refused(414);

    const qsizetype sp1 = line.indexOf(' ');
    const qsizetype sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
    // Exactly two blanks, the first not at the start. "GET /a?x=1 HTTP/1.1" has them at 3 and 10,
    // so the target is the 6 bytes from 4.
    if (sp1 <= 0 || sp2 < 0 || line.indexOf(' ', sp2 + 1) >= 0)
        return refused(400);
    const QByteArrayView method = line.first(sp1);
    const QByteArrayView target = line.sliced(sp1 + 1, sp2 - sp1 - 1);
    const QByteArrayView version = line.sliced(sp2 + 1);
    for (char c : method)
        if (!isTokenChar(c))
            return refused(400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return version.startsWith("HTTP/") ? refused(505) : refused(400);
    if (target.isEmpty() || target.front() != '/')
        return refused(400);
    for (char c : target)
        if (!isTargetChar(c))
            return refused(400);

    HttpRequestHead h;
    const bool http11 = version == "HTTP/1.1";
    bool closeAsked = false, keepAliveAsked = false, hostSeen = false;
    int fields = 0;
    qsizetype at = lineEnd + 1;
    for (;;) {
        const qsizetype limit = std::min(bytes.size(), kMaxHead);
        const qsizetype end = at < limit ? bytes.sliced(at, limit - at).indexOf('\n') : -1;
        // StatusConnection stops filling its buffer at kMaxHead, so a full buffer without the
        // blank line has to be refused here: called incomplete, it could never take the bytes to
        // end it.
        if (end < 0)
            return bytes.size() >= kMaxHead ? refused(431) : HttpRequestHead{};
        QByteArrayView field = bytes.sliced(at, end);
        at += end + 1;
        if (field.endsWith('\r'))
            field.chop(1);
        if (field.isEmpty())
            break;
        if (++fields > kMaxFields)
            return refused(431);
        const qsizetype colon = field.indexOf(':');
        // A folded line (leading blank) or a name with blanks before the
        // colon is how requests are smuggled past proxies: refused.
        if (colon <= 0)
            return refused(400);
        const QByteArrayView name = field.first(colon);
        for (char c : name)
            if (!isTokenChar(c))
                return refused(400);
        const QByteArrayView value = trimmed(field.sliced(colon + 1));
        for (char c : value)
            if (!isFieldValueChar(c))
                return refused(400);
        // Only the head's bytes are counted in `length`, so a body would be read as the next
        // request. Hence 413 for a Content-Length other than "0" and for Transfer-Encoding
        // whatever its value.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (trimmed(value) != "0")
                return refused(413);
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            return refused(413);
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            closeAsked = closeAsked || hasToken(value, "close");
            keepAliveAsked = keepAliveAsked || hasToken(value, "keep-alive");
        } else if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            if (hostSeen)
                return refused(400);
            hostSeen = true;
        } else if (name.compare("X-Forwarded-For", Qt::CaseInsensitive) == 0) {
            h.forwardedFor = value.toByteArray();
        }
    }
    if (http11 && !hostSeen)
        return refused(400);
    // Checked after the fields, so their errors win: a POST with "Content-Length: 5" gets 413, not
    // 405.
    if (method != "GET" && method != "HEAD")
        return refused(405);

    h.outcome = Outcome::Complete;
    h.length = at;
    h.head = method == "HEAD";
    const qsizetype mark = target.indexOf('?');
    h.path = (mark < 0 ? target : target.first(mark)).toByteArray();
    h.query = mark < 0 ? QByteArray() : target.sliced(mark + 1).toByteArray();
    // HTTP/1.1 stays open unless told otherwise, HTTP/1.0 closes unless "keep-alive" is asked;
    // "close" wins when both are named.
    h.keepAlive = !closeAsked && (http11 || keepAliveAsked);
    return h;
}

} // namespace status
