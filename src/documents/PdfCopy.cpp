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

// One pass over the groups: a group holding \fldinst is an instruction; the
// letters of its text (escapes decoded, control words skipped, the letters
// of instructions nested in it left to those) decide whether it is emptied
// when it closes. It stays an empty group "{}", so what lies on either side
// of it reads as it did (a second pass finds nothing).
class FileFieldScanner {
public:
    explicit FileFieldScanner(const QByteArray& rtf) : rtf_(rtf), n_(rtf.size()) { out_.reserve(rtf.size()); }

    QByteArray run()
    {
        while (i_ < n_) {
            const char c = rtf_[i_];
            if (c == '{')
                openGroup();
            else if (c == '}')
                closeGroup();
            else if (c != '\\')
                plainText(c);
            else if (i_ + 1 < n_ && isLetter(rtf_[i_ + 1]))
                controlWord();
            else if (!hexEscape())
                controlSymbol();
        }
        // An instruction left open at the end is closed by the reader as well.
        while (!groups_.empty())
            close();
        return out_;
    }

private:
    struct Group {
        qsizetype outStart = 0;
        int unicodeSkip = 1; // \ucN: the characters standing in after a \uN
        bool instruction = false;
        QByteArray letters; // of an instruction, in capitals, stand-ins skipped
        QByteArray allLetters; // the same with the stand-ins
    };
    static constexpr qsizetype kLettersKept = 256;

    void openGroup()
    {
        Group g;
        g.outStart = out_.size();
        g.unicodeSkip = groups_.empty() ? 1 : groups_.back().unicodeSkip;
        groups_.push_back(g);
        pendingSkip_ = 0;
        out_ += '{';
        ++i_;
    }

    void closeGroup()
    {
        out_ += '}';
        ++i_;
        pendingSkip_ = 0;
        if (!groups_.empty())
            close();
    }

    void plainText(char c)
    {
        if (c != '\r' && c != '\n')
            text(c);
        out_ += c;
        ++i_;
    }

    // A backslash and letters, an optional numeric parameter and the blank
    // that ends it.
    void controlWord()
    {
        qsizetype j = i_ + 1;
        while (j < n_ && isLetter(rtf_[j]))
            ++j;
        const QByteArray word = rtf_.mid(i_ + 1, j - i_ - 1);
        qsizetype k = j;
        if (k < n_ && rtf_[k] == '-')
            ++k;
        while (k < n_ && isDigit(rtf_[k]) && k - j < 12)
            ++k;
        const qint64 parameter = rtf_.mid(j, k - j).toLongLong();
        if (k < n_ && rtf_[k] == ' ')
            ++k;
        out_.append(rtf_.constData() + i_, k - i_);
        i_ = k;
        if (word == "fldinst" && !groups_.empty() && !groups_.back().instruction) {
            groups_.back().instruction = true;
            instructions_.push_back(groups_.size() - 1);
        } else if (word == "uc" && !groups_.empty()) {
            groups_.back().unicodeSkip = int(qBound(qint64(0), parameter, qint64(16)));
        } else if (word == "u") {
            if (parameter > 0 && parameter < 128)
                collect(char(parameter), false);
            pendingSkip_ = groups_.empty() ? 1 : groups_.back().unicodeSkip;
        } else if (word == "bin" && parameter > 0) {
            // Binary data: its bytes are neither text nor braces.
            const qsizetype length = qsizetype(qMin<qint64>(parameter, n_ - i_));
            out_.append(rtf_.constData() + i_, length);
            i_ += length;
        }
    }

    // \'hh: false, and nothing taken, when the backslash starts none.
    bool hexEscape()
    {
        const qsizetype j = i_ + 1;
        if (!(j + 2 < n_ && rtf_[j] == '\'' && hexValue(rtf_[j + 1]) >= 0 && hexValue(rtf_[j + 2]) >= 0))
            return false;
        text(char(hexValue(rtf_[j + 1]) * 16 + hexValue(rtf_[j + 2])));
        out_.append(rtf_.constData() + i_, 4);
        i_ += 4;
        return true;
    }

    // A control symbol: \{ \} \\ stand for their character.
    void controlSymbol()
    {
        const qsizetype j = i_ + 1;
        if (j < n_) {
            text(rtf_[j]);
            out_.append(rtf_.constData() + i_, 2);
            i_ += 2;
        } else {
            out_ += '\\';
            ++i_;
        }
    }

    void collect(char c, bool standIn)
    {
        if (instructions_.empty() || !isLetter(c))
            return;
        Group& g = groups_[instructions_.back()];
        const char capital = char(c >= 'a' ? c - 'a' + 'A' : c);
        if (!standIn && g.letters.size() < kLettersKept)
            g.letters += capital;
        if (g.allLetters.size() < kLettersKept)
            g.allLetters += capital;
    }

    // A character of text, or the stand-in for the last \uN.
    void text(char c)
    {
        collect(c, pendingSkip_ > 0);
        if (pendingSkip_ > 0)
            --pendingSkip_;
    }

    void close()
    {
        const Group g = groups_.back();
        groups_.pop_back();
        if (!g.instruction)
            return;
        instructions_.pop_back();
        if (takesInAFile(g.letters) || takesInAFile(g.allLetters)) {
            out_.truncate(g.outStart);
            out_ += "{}";
        }
    }

    const QByteArray& rtf_;
    const qsizetype n_;
    qsizetype i_ = 0;
    QByteArray out_;
    std::vector<Group> groups_;
    std::vector<size_t> instructions_; // indexes into groups_, innermost last
    int pendingSkip_ = 0; // stand-in characters of a \uN still to pass over
};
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

QByteArray withoutFileFields(const QByteArray& rtf) { return FileFieldScanner(rtf).run(); }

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
