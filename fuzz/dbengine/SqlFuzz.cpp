// Any text as a statement: the lexer and parser either build a tree or
// refuse it with a db::Error; nothing else.
#include "platform/dbengine/Lexer.h"
#include "platform/dbengine/Parser.h"
#include "platform/dbengine/Query.h"
#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)db::tokenize(text);
        (void)db::parseStatement(text);
    } catch (const db::Error&) {
    }
    return 0;
}
