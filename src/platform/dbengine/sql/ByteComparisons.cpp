// Comparisons and LIKE of a field with a constant, decided on the record's
// bytes: the constant is converted once per statement instead of decoding
// the field of every row. Whatever these cannot decide exactly as the
// general evaluation would goes the general way.
#include "sql/Evaluator.h"
#include "storage/TextCodec.h"
#include <cmath>
#include <cstring>

namespace db {

namespace {

bool isConstant(const Expr& e) { return e.kind == Expr::Literal || e.kind == Expr::Param; }

// The field a raw test reads: a column, or the column under EXTRACT(YEAR FROM ...).
const Expr* fieldOperand(const Expr& e)
{
    if (e.kind == Expr::Column)
        return &e;
    if (e.kind == Expr::Extract && e.option == QLatin1String("YEAR") && !e.args.empty() && e.args[0]->kind == Expr::Column)
        return e.args[0].get();
    return nullptr;
}

// The length of a text field without its trailing blanks and zero bytes.
qsizetype trimmedLength(const char* p, int width)
{
    qsizetype m = trimBlankWords(p, width);
    while (m > 0 && (p[m - 1] == ' ' || p[m - 1] == '\0'))
        --m;
    return m;
}

// True when the code page reads the bytes 1..127 as the same ASCII
// characters and no other byte as one of them: an ASCII text is then found
// in the bytes exactly where it is in the decoded text, and bytes compare
// with an ASCII text as the decoded text does.
bool asciiIdentity(const TextCodec& codec)
{
    char bytes[255];
    for (int i = 0; i < 255; ++i)
        bytes[i] = char(i + 1);
    const QString text = codec.decode(bytes, 255);
    if (text.size() != 255 || QStringView(text).left(127) != QLatin1String(bytes, 127))
        return false;
    for (qsizetype i = 127; i < 255; ++i)
        if (text.at(i).unicode() < 0x80)
            return false;
    return true;
}

bool isPad(char c) { return c == ' ' || c == '\0'; }

// A blank field (NULL); a field that starts with a character is not.
bool blankField(const char* p, int width) { return isPad(p[0]) && trimmedLength(p, width) == 0; }

bool plainAscii(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// A number field against a whole number of at least 1 (its `digits`),
// straight from the bytes when they are the usual blanks then digits
// without a leading zero: the longer digit string is the larger number.
// -2 for any other form (blank, signed, with a point, padded at the end),
// which is read as a number.
int comparePlainWhole(const char* p, int width, const QByteArray& digits)
{
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    const int first = i;
    if (first == width || p[first] == '0')
        return -2;
    for (; i < width; ++i)
        if (static_cast<unsigned char>(p[i] - '0') > 9)
            return -2;
    const qsizetype n = width - first;
    if (n != digits.size())
        return n < digits.size() ? -1 : 1;
    const int c = std::memcmp(p + first, digits.constData(), size_t(n));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int verdict(int c, Expr::Kind k)
{
    switch (k) {
    case Expr::Eq: return c == 0;
    case Expr::Ne: return c != 0;
    case Expr::Lt: return c < 0;
    case Expr::Le: return c <= 0;
    case Expr::Gt: return c > 0;
    default: return c >= 0;
    }
}

} // namespace

const char* Evaluator::recordOf(const Expr& column, const RowCtx& ctx, const FieldDesc*& field) const
{
    const RowCtx* c = &ctx;
    for (int d = 0; d < column.depth && c; ++d)
        c = c->outer;
    if (!c || !c->recs || !c->scope)
        return nullptr;
    const Source& src = c->scope->sources[size_t(column.source)];
    field = &src.data->header.fields[size_t(column.field)];
    return c->recs[column.source];
}

void Evaluator::planCompare(const Expr& e, const RowCtx& ctx)
{
    Expr::RawTest& r = e.raw;
    r.state = Expr::RawTest::General;
    if (!fastPaths_)
        return;
    const Expr* lhs = e.args[0].get();
    const Expr* rhs = e.args[1].get();
    r.flipped = !fieldOperand(*lhs) && isConstant(*lhs);
    if (r.flipped)
        std::swap(lhs, rhs);
    const Expr* col = fieldOperand(*lhs);
    if (!col || !isConstant(*rhs))
        return;
    const RowCtx* c = &ctx;
    for (int d = 0; d < col->depth && c; ++d)
        c = c->outer;
    if (!c || !c->scope)
        return;
    const Source& src = c->scope->sources[size_t(col->source)];
    const FieldDesc& f = src.data->header.fields[size_t(col->field)];
    const Value v = eval(*rhs, ctx);
    const bool year = lhs->kind == Expr::Extract;
    if (f.type == 'D') {
        if (year) {
            // The year is a number: compared with a number, or a text that is one.
            if (v.kind == Value::Number || v.kind == Value::Bool)
                r.number = v.num;
            else if (v.kind != Value::Text || !parseNumberText(v.text, r.number))
                return;
            r.kind = 'Y';
        } else {
            QDate d;
            if (v.kind == Value::Date)
                d = QDate::fromJulianDay(v.day);
            else if (v.kind == Value::Text)
                d = parseDateText(v.text);
            // Other constants, and texts that are no date, are errors the
            // general way reports at the first row with a date.
            if (!d.isValid() || d.year() < 1 || d.year() > 9999)
                return;
            r.ymd = d.year() * 10000 + d.month() * 100 + d.day();
            r.kind = 'D';
        }
    } else if (year) {
        return;
    } else if (f.type == 'N' || f.type == 'F') {
        if (v.kind == Value::Number || v.kind == Value::Bool)
            r.number = v.num;
        else if (v.kind != Value::Text || !parseNumberText(v.text, r.number))
            return;
        if (!(r.number == r.number))
            return;
        r.kind = 'N';
        // A whole number (an identifier) is also kept as its digits.
        r.whole = r.number >= 1 && r.number < 1e15 && r.number == std::floor(r.number);
        if (r.whole)
            r.bytes = QByteArray::number(qint64(r.number));
    } else if (f.type == 'C') {
        if (v.kind != Value::Text)
            return;
        const QString want = withoutTrailingBlanks(v.text).toString();
        const QByteArray bytes = src.data->codec->encode(want);
        // Only a constant the code page holds exactly can be compared as bytes.
        if (src.data->codec->decode(bytes.constData(), bytes.size()) != want)
            return;
        // Bytes order like the texts when the constant is printable ASCII:
        // the padding of a shorter field then sorts below any of its bytes.
        r.ordered = asciiIdentity(*src.data->codec);
        for (char ch : bytes)
            if (ch < 0x20 || static_cast<unsigned char>(ch) >= 0x7F)
                r.ordered = false;
        if (!r.ordered && e.kind != Expr::Eq && e.kind != Expr::Ne)
            return;
        r.bytes = bytes;
        r.kind = 'C';
    } else {
        return;
    }
    r.state = Expr::RawTest::Usable;
}

int Evaluator::compareRaw(const Expr& e, const RowCtx& ctx)
{
    if (e.raw.state == Expr::RawTest::Unplanned)
        planCompare(e, ctx);
    const Expr::RawTest& r = e.raw;
    if (r.state != Expr::RawTest::Usable)
        return -1;
    const Expr* col = fieldOperand(*e.args[r.flipped ? 1 : 0]);
    const FieldDesc* f = nullptr;
    const char* rec = recordOf(*col, ctx, f);
    if (!rec)
        return f ? 2 : -1;   // a row made up by an outer join reads as NULL
    const char* p = rec + f->offset;
    int c = 0;
    switch (r.kind) {
    case 'D': {
        int ymd;
        if (!recordDate(p, ymd))
            return 2;
        c = ymd < r.ymd ? -1 : (ymd > r.ymd ? 1 : 0);
        break;
    }
    case 'Y': {
        int ymd;
        if (!recordDate(p, ymd))
            return 2;
        const double y = double(ymd / 10000);
        c = y < r.number ? -1 : (y > r.number ? 1 : 0);
        break;
    }
    case 'N': {
        if (r.whole) {
            c = comparePlainWhole(p, f->width, r.bytes);
            if (c != -2)
                break;
        }
        double d;
        if (!parseNumberBytes(p, f->width, d))
            return 2;
        c = d < r.number ? -1 : (d > r.number ? 1 : 0);
        break;
    }
    default: {
        // Most rows differ from the constant within its first bytes, so the
        // padding at the end of a wide field is read only when they agree.
        const qsizetype size = r.bytes.size();
        const qsizetype k = std::min<qsizetype>(f->width, size);
        c = std::memcmp(p, r.bytes.constData(), size_t(k));
        if (c != 0) {
            if (blankField(p, f->width))
                return 2;
            if (!r.ordered)
                c = 1;
            break;
        }
        const qsizetype m = trimmedLength(p, f->width);
        if (m == 0)
            return 2;
        c = m < size ? -1 : (m > size ? 1 : 0);
        break;
    }
    }
    if (r.flipped)
        c = -c;
    return verdict(c, e.kind);
}

void Evaluator::planLike(const Expr& e, const RowCtx& ctx)
{
    Expr::RawTest& r = e.raw;
    r.state = Expr::RawTest::General;
    if (!fastPaths_)
        return;
    const Expr* lhs = e.args[0].get();
    r.upper = lhs->kind == Expr::Func && lhs->name == QLatin1String("UPPER") && lhs->args.size() == 1;
    const Expr* col = r.upper ? lhs->args[0].get() : lhs;
    if (col->kind != Expr::Column || !isConstant(*e.args[1]))
        return;
    const FieldDesc* f = nullptr;
    recordOf(*col, ctx, f);
    if (!f || f->type != 'C')
        return;
    const Value p = eval(*e.args[1], ctx);
    if (p.kind != Value::Text)
        return;
    const QString& pattern = p.text;
    r.allPercent = !pattern.isEmpty() && pattern.count(QLatin1Char('%')) == pattern.size();
    qsizetype pn = pattern.size();
    while (pn > 0 && pattern.at(pn - 1) == QLatin1Char(' '))
        --pn;
    qsizetype b = 0, end = pn;
    r.lead = pn > 0 && pattern.at(0) == QLatin1Char('%');
    if (r.lead)
        ++b;
    r.trail = end > b && pattern.at(end - 1) == QLatin1Char('%');
    if (r.trail)
        --end;
    QByteArray core;
    for (qsizetype i = b; i < end; ++i) {
        const QChar ch = pattern.at(i);
        if (ch.unicode() >= 0x80 || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            return;
        core += char(ch.unicode());
    }
    const RowCtx* c = &ctx;
    for (int d = 0; d < col->depth && c; ++d)
        c = c->outer;
    if (!asciiIdentity(*c->scope->sources[size_t(col->source)].data->codec))
        return;
    r.bytes = core;
    r.state = Expr::RawTest::Usable;
}

// Field LIKE pattern and UPPER(field) LIKE pattern, for the filters that run
// at every keystroke (street, land register, applicant, regime search).
int Evaluator::likeRaw(const Expr& e, const RowCtx& ctx)
{
    if (e.raw.state == Expr::RawTest::Unplanned)
        planLike(e, ctx);
    const Expr::RawTest& r = e.raw;
    if (r.state != Expr::RawTest::Usable)
        return -1;
    const Expr& col = r.upper ? *e.args[0]->args[0] : *e.args[0];
    const FieldDesc* f = nullptr;
    const char* rec = recordOf(col, ctx, f);
    if (!rec)
        return f ? (r.allPercent ? !e.negated : 2) : -1;
    const char* p = rec + f->offset;
    const char* pat = r.bytes.constData();
    const qsizetype m = r.bytes.size();
    const bool upper = r.upper;
    // A blank field matches only the pattern made of "%" alone.
    const int blankResult = r.allPercent ? !e.negated : 2;
    if (!r.lead && m > 0 && !isPad(pat[m - 1])) {
        // Anchored at the start (the applicant's name): the first bytes
        // decide most rows, the padding is read only when they match.
        bool same = m <= f->width;
        for (qsizetype j = 0; j < m && same; ++j) {
            const char ch = p[j];
            if (upper && static_cast<unsigned char>(ch) >= 0x80)
                return -1;
            same = (upper && ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch) == pat[j];
        }
        if (!same)
            return blankField(p, f->width) ? blankResult : e.negated;
        return (r.trail || trimmedLength(p, f->width) == m) != e.negated;
    }
    const qsizetype n = trimmedLength(p, f->width);
    if (n == 0)
        return blankResult;
    if (upper && !plainAscii(p, n))
        return -1;
    auto matchAt = [&](qsizetype at) {
        if (!upper)
            return std::memcmp(p + at, pat, size_t(m)) == 0;
        for (qsizetype j = 0; j < m; ++j) {
            const char ch = p[at + j];
            if (((ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch) != pat[j])
                return false;
        }
        return true;
    };
    bool match;
    if (!r.lead && !r.trail)
        match = n == m && matchAt(0);
    else if (!r.lead)
        match = n >= m && matchAt(0);
    else if (!r.trail)
        match = n >= m && matchAt(n - m);
    else {
        match = false;
        for (qsizetype at = 0; at + m <= n && !match; ++at)
            match = matchAt(at);
    }
    return match != e.negated;
}

} // namespace db
