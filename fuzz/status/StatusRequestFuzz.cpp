// What a client sends the status page: any bytes are a head within its
// bounds, a need for more (only while under the bounds), or a refusal with a
// 4xx/5xx status; a head read is one the page may route, and its query
// string, when it parses, holds only values a lookup can take.
#include "status/HttpRequestHead.h"
#include "status/StatusQuery.h"
#include "statuscode/CheckCode.h"

#include <cstdint>
#include <cstdlib>

using status::HttpRequestHead;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const HttpRequestHead h = HttpRequestHead::parse(bytes);
    switch (h.outcome) {
    case HttpRequestHead::Outcome::Incomplete:
        if (bytes.size() >= HttpRequestHead::kMaxHead)
            std::abort();
        break;
    case HttpRequestHead::Outcome::Refused:
        if (h.status < 400 || h.status > 599)
            std::abort();
        break;
    case HttpRequestHead::Outcome::Complete:
        if (h.length <= 0 || h.length > bytes.size() || h.length > HttpRequestHead::kMaxHead ||
            !h.path.startsWith('/'))
            std::abort();
        break;
    }
    // The query string alone, as sent after "/stare?".
    for (const QByteArray& query : {h.query, bytes}) {
        const auto q = status::StatusQuery::parse(query);
        if (!q)
            continue;
        if (q->number < 1 || q->number > 9999999999LL || q->year < status::StatusQuery::kFirstYear ||
            q->year > status::StatusQuery::kLastYear || q->code.size() != statuscode::kCodeLength ||
            statuscode::CheckCode::normalized(q->code) != q->code)
            std::abort();
    }
    return 0;
}
