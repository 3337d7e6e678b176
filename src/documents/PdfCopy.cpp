#include "documents/PdfCopy.h"

#include "platform/os/MessagePort.h"
#include "platform/os/ReplacingFile.h"
#include "platform/os/ShellPort.h"
#include "startup/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <vector>

namespace documents {

namespace {

const QString kCopyName = QStringLiteral("document");

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether an instruction's letters name a field that takes in a file. The
// field type is its first word, but an instruction can be cut into groups
// and escapes, and readers differ on the stand-in characters after a \uN:
// the letters are looked at with and without the stand-ins, and the names
// anywhere in them count (a hyperlink or a field named "ADDED" loses its
// instruction in the copy, and keeps its shown result).
bool takesInAFile(const QByteArray& letters)
{
    for (const char* type : {"INCLUDE", "IMPORT", "LINK", "DDE"})
        if (letters.contains(type))
            return true;
    return false;
}

} // namespace

bool pdfCopyEnabled(const Program& program)
{
    return program.settings().readWorkstationSetting(QLatin1String(kPdfCopyKey)).trimmed().toUpper() == QLatin1String("DA");
}

void setPdfCopyEnabled(const Program& program, bool on)
{
    program.settings().writeWorkstationSetting(QLatin1String(kPdfCopyKey), on ? QStringLiteral("DA") : QStringLiteral("NU"));
}

QString officeProgram()
{
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

QStringList pdfCopyArguments(const QString& document, const QString& outFolder, const QString& profileFolder)
{
    return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileFolder).toString(),
            QStringLiteral("--headless"),
            QStringLiteral("--convert-to"),
            QStringLiteral("pdf"),
            QStringLiteral("--outdir"),
            outFolder,
            QFileInfo(document).absoluteFilePath()};
}

QByteArray withoutFileFields(const QByteArray& rtf)
{
    // One pass over the groups: a group holding \fldinst is an instruction;
    // the letters of its text (escapes decoded, control words skipped, the
    // letters of instructions nested in it left to those) decide whether it
    // is emptied when it closes. It stays an empty group "{}", so what lies
    // on either side of it reads as it did (a second pass finds nothing).
    struct Group {
        qsizetype outStart = 0;
        int unicodeSkip = 1; // \ucN: the characters standing in after a \uN
        bool instruction = false;
        QByteArray letters; // of an instruction, in capitals, stand-ins skipped
        QByteArray allLetters; // the same with the stand-ins
    };
    static constexpr qsizetype kLettersKept = 256;
    std::vector<Group> groups;
    std::vector<size_t> instructions; // indexes into groups, innermost last
    QByteArray out;
    out.reserve(rtf.size());
    int pendingSkip = 0; // stand-in characters of a \uN still to pass over

    const auto collect = [&](char c, bool standIn) {
        if (instructions.empty() || !isLetter(c))
            return;
        Group& g = groups[instructions.back()];
        const char capital = char(c >= 'a' ? c - 'a' + 'A' : c);
        if (!standIn && g.letters.size() < kLettersKept)
            g.letters += capital;
        if (g.allLetters.size() < kLettersKept)
            g.allLetters += capital;
    };
    // A character of text, or the stand-in for the last \uN.
    const auto text = [&](char c) {
        collect(c, pendingSkip > 0);
        if (pendingSkip > 0)
            --pendingSkip;
    };
    const auto close = [&] {
        const Group g = groups.back();
        groups.pop_back();
        if (!g.instruction)
            return;
        instructions.pop_back();
        if (takesInAFile(g.letters) || takesInAFile(g.allLetters)) {
            out.truncate(g.outStart);
            out += "{}";
        }
    };

    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n;) {
        const char c = rtf[i];
        if (c == '{') {
            Group g;
            g.outStart = out.size();
            g.unicodeSkip = groups.empty() ? 1 : groups.back().unicodeSkip;
            groups.push_back(g);
            pendingSkip = 0;
            out += c;
            ++i;
            continue;
        }
        if (c == '}') {
            out += c;
            ++i;
            pendingSkip = 0;
            if (!groups.empty())
                close();
            continue;
        }
        if (c != '\\') {
            if (c != '\r' && c != '\n')
                text(c);
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (j < n && isLetter(rtf[j])) {
            while (j < n && isLetter(rtf[j]))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && rtf[k] == '-')
                ++k;
            while (k < n && isDigit(rtf[k]) && k - j < 12)
                ++k;
            const qint64 parameter = rtf.mid(j, k - j).toLongLong();
            if (k < n && rtf[k] == ' ')
                ++k;
            out.append(rtf.constData() + i, k - i);
            i = k;
            if (word == "fldinst" && !groups.empty() && !groups.back().instruction) {
                groups.back().instruction = true;
                instructions.push_back(groups.size() - 1);
            } else if (word == "uc" && !groups.empty()) {
                groups.back().unicodeSkip = int(qBound(qint64(0), parameter, qint64(16)));
            } else if (word == "u") {
                if (parameter > 0 && parameter < 128)
                    collect(char(parameter), false);
                pendingSkip = groups.empty() ? 1 : groups.back().unicodeSkip;
            } else if (word == "bin" && parameter > 0) {
                // Binary data: its bytes are neither text nor braces.
                const qsizetype length = qsizetype(qMin<qint64>(parameter, n - i));
                out.append(rtf.constData() + i, length);
                i += length;
            }
            continue;
        }
        if (j + 2 < n && rtf[j] == '\'' && hexValue(rtf[j + 1]) >= 0 && hexValue(rtf[j + 2]) >= 0) {
            text(char(hexValue(rtf[j + 1]) * 16 + hexValue(rtf[j + 2])));
            out.append(rtf.constData() + i, 4);
            i += 4;
            continue;
        }
        // A control symbol: \{ \} \\ stand for their character.
        if (j < n) {
            text(rtf[j]);
            out.append(rtf.constData() + i, 2);
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    // An instruction left open at the end is closed by the reader as well.
    while (!groups.empty())
        close();
    return out;
}

void requestPdfCopy(Program& program, const QString& document)
{
    if (!pdfCopyEnabled(program))
        return;
    const QString office = officeProgram();
    if (office.isEmpty())
        return;
    const QFileInfo info(document);
    const QString target = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".pdf");
    if (const QString refusal = os::notAPlainFile(target); !refusal.isEmpty()) {
        program.messages().mesaj(QStringLiteral("Copie PDF"),
                                 QStringLiteral("\rCopia PDF ") + QDir::toNativeSeparators(target) +
                                     QStringLiteral(" nu este scrisa: ") + refusal,
                                 msg::Error, msg::OK);
        return;
    }
    // LibreOffice writes its output by name, through whatever lies there:
    // it reads and writes only inside a folder of this workstation's own.
    QTemporaryDir work(program.folders().tempFolder + QStringLiteral("/pdf-XXXXXX"));
    QFile in(document);
    if (!work.isValid() || !in.open(QIODevice::ReadOnly))
        return;
    const QString copy = work.path() + QLatin1Char('/') + kCopyName + QStringLiteral(".rtf");
    if (!os::ReplacingFile::writeWhole(copy, withoutFileFields(in.readAll())).isEmpty())
        return;
    const QString folder = work.path();
    const QString profile = program.folders().tempFolder + QStringLiteral("/libreoffice-profile");
    const bool started = program.shell().runProgram(
        office, pdfCopyArguments(copy, folder, profile), folder, [folder, target](bool converted) {
            QFile pdf(folder + QLatin1Char('/') + kCopyName + QStringLiteral(".pdf"));
            // Nobody waits for the copy: one that cannot be put in place is dropped.
            if (converted && os::pathKind(pdf.fileName()) == os::PathKind::RegularFile && pdf.open(QIODevice::ReadOnly))
                os::ReplacingFile::writeWhole(target, pdf.readAll());
            QDir(folder).removeRecursively();
        });
    if (started)
        work.setAutoRemove(false); // the call above removes it
}

} // namespace documents
