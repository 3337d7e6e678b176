// Writing an archive. Each file is cut into fixed chunks that worker threads
// deflate independently, every chunk primed with the 32 KiB before it; the
// chunks join into one zlib stream per file (sync-flushed, byte-aligned
// pieces, the last one finished) and their Adler-32 sums are combined. The
// chunk boundaries depend only on the file, so the bytes are the same for any
// number of threads, and no file is ever held whole in memory.
#include "backup/Archive.h"

#include "backup/ArchiveReader.h"
#include "backup/DataFiles.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/RomanianTexts.h"
#include "platform/os/UniqueFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace backup {

namespace {

constexpr qint64 kChunk = 512 * 1024;
constexpr qsizetype kWindow = 32 * 1024;

QByteArray le32(qint64 v)
{
    const auto u = quint32(qint32(v));
    QByteArray b(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        b[i] = char(u >> (8 * i));
    return b;
}

struct Job {
    QByteArray input;
    QByteArray dictionary;
    bool last = false;
    QByteArray output;
    qint64 length = 0;
    uLong adler = 0;
    bool failed = false;
    bool done = false;   // guarded by Workers::mutex_
};

void deflateChunk(Job& job)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        job.failed = true;
        return;
    }
    if (!job.dictionary.isEmpty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(job.dictionary.constData()),
                             uInt(job.dictionary.size()));
    // Room for the worst case plus the empty stored block of a sync flush.
    job.output.resize(qsizetype(deflateBound(&z, uLong(job.input.size()))) + 16);
    // constData: the buffer is never detached (copied) on a worker thread.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(job.input.constData()));
    z.avail_in = uInt(job.input.size());
    z.next_out = reinterpret_cast<Bytef*>(job.output.data());
    z.avail_out = uInt(job.output.size());
    const int rc = deflate(&z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = job.last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    job.output.resize(job.output.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    job.failed = !complete;
    job.length = job.input.size();
    job.adler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(job.input.constData()),
                        uInt(job.input.size()));
    job.input.clear();
    job.dictionary.clear();
}

class Workers {
public:
    explicit Workers(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] { run(); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void submit(const std::shared_ptr<Job>& job)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(job);
        }
        wake_.notify_one();
    }

    // Waits for the job while the window keeps answering.
    void wait(const Job& job, ProgressPort& progress)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!finished_.wait_for(lock, std::chrono::milliseconds(20), [&] { return job.done; })) {
            lock.unlock();
            progress.keepAlive();
            lock.lock();
        }
    }

private:
    void run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                job = queue_.front();
                queue_.pop_front();
            }
            deflateChunk(*job);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job->done = true;
            }
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// What goes out, in order: plain bytes, a compressed chunk, the end of a
// file's stream (its Adler-32), or the start of a file (moves the bar).
struct Item {
    enum Kind { Bytes, Chunk, Trailer, FileStart } kind;
    QByteArray bytes;
    std::shared_ptr<Job> job;
    int index = 0;
};

class Writer {
public:
    Writer(QFile& out, const QString& target, ProgressPort& progress, int threads)
        : out_(out), target_(target), progress_(progress), workers_(threads), limit_(3 * threads)
    {
    }

    void bytes(const QByteArray& b) { items_.push_back({Item::Bytes, b, nullptr, 0}); }

    // The file as it was listed: one that is gone or has another size now
    // fails, naming it, instead of going into the archive as it is.
    void file(int index, const QString& path, qint64 size)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi citit: %2")
                                  .arg(QDir::toNativeSeparators(path), in.errorString()));
        if (in.size() != size)
            throw os::Failure(QStringLiteral("Fisierul %1 s-a schimbat in timpul salvarii (%2 octeti in loc de %3).")
                                  .arg(QDir::toNativeSeparators(path))
                                  .arg(in.size())
                                  .arg(size));
        if (size > std::numeric_limits<qint32>::max())
            throw os::Failure(QStringLiteral("Fisierul %1 este prea mare pentru o salvare (peste 2 GB).")
                                  .arg(QDir::toNativeSeparators(path)));
        const QByteArray name = os::toCp1250(QFileInfo(path).fileName());
        items_.push_back({Item::FileStart, {}, nullptr, index});
        bytes(le32(name.size()) + name + le32(size) + QByteArray("\x78\xDA", 2));

        QByteArray tail;
        for (qint64 left = size; left > 0;) {
            const qint64 n = std::min(kChunk, left);
            auto job = std::make_shared<Job>();
            job->input = in.read(n);
            if (job->input.size() != n)
                throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi citit: %2")
                                      .arg(QDir::toNativeSeparators(path), in.errorString()));
            left -= n;
            job->last = left == 0;
            // Deep copies: no buffer is shared between this thread and the workers.
            job->dictionary = std::move(tail);
            const qsizetype window = std::min<qsizetype>(kWindow, job->input.size());
            tail = QByteArray(job->input.constData() + job->input.size() - window, window);
            workers_.submit(job);
            items_.push_back({Item::Chunk, {}, job, 0});
            if (++inFlight_ >= limit_)
                drainOne();
        }
        items_.push_back({Item::Trailer, {}, nullptr, 0});
    }

    void finish()
    {
        while (!items_.empty())
            drainOne();
    }

private:
    void write(const QByteArray& b)
    {
        if (out_.write(b) != b.size())
            throw os::Failure(QStringLiteral("Salvarea %1 nu poate fi scrisa: %2")
                                  .arg(QDir::toNativeSeparators(target_), out_.errorString()));
    }

    // Writes items up to and including the next chunk.
    void drainOne()
    {
        while (!items_.empty()) {
            Item item = std::move(items_.front());
            items_.pop_front();
            switch (item.kind) {
            case Item::Bytes:
                write(item.bytes);
                break;
            case Item::FileStart:
                adler_ = adler32(0L, Z_NULL, 0);
                progress_.setPosition(item.index);
                break;
            case Item::Trailer: {
                QByteArray b(4, Qt::Uninitialized);
                for (int i = 0; i < 4; ++i)
                    b[i] = char(adler_ >> (24 - 8 * i));
                write(b);
                break;
            }
            case Item::Chunk:
                workers_.wait(*item.job, progress_);
                --inFlight_;
                if (item.job->failed)
                    throw os::Failure(QStringLiteral("Compresia datelor a esuat (memorie insuficienta)."));
                write(item.job->output);
                adler_ = adler32_combine(adler_, item.job->adler, z_off_t(item.job->length));
                return;
            }
        }
    }

    QFile& out_;
    QString target_;
    ProgressPort& progress_;
    Workers workers_;
    int limit_;
    int inFlight_ = 0;
    uLong adler_ = 1;
    std::deque<Item> items_;
};

// Reads the written archive back from the disk: it must hold exactly the
// listed files, in order, with their sizes, each stream whole (its Adler-32
// checked by inflate), and nothing after them.
void verifyArchive(const QString& written, const QString& target, const QList<ArchiveEntry>& files,
                   ProgressPort& progress)
{
    QString problem;
    QFile in(written);
    if (!in.open(QIODevice::ReadOnly))
        problem = in.errorString();
    try {
        ArchiveReader reader(in);
        if (problem.isEmpty() && reader.readCount() != files.size())
            problem = QStringLiteral("numarul de fisiere nu este %1").arg(files.size());
        for (qsizetype i = 0; problem.isEmpty() && i < files.size(); ++i) {
            const ArchiveReader::Header h = reader.readHeader();
            if (h.rawName != os::toCp1250(files[i].name) || h.size != files[i].size)
                problem = QStringLiteral("fisierul %1 (%2 octeti) lipseste sau nu este intreg")
                              .arg(files[i].name)
                              .arg(files[i].size);
            else
                reader.readData(h.size, [](const char*, qsizetype) {}, [&] { progress.keepAlive(); });
        }
        if (problem.isEmpty())
            reader.finish();
    } catch (const os::Failure& f) {
        problem = f.message();
    }
    if (!problem.isEmpty())
        throw os::Failure(
            QStringLiteral("Salvarea %1 nu este completa: %2").arg(QDir::toNativeSeparators(target), problem));
}

// A symbolic link chosen as the target is written through, as the program
// always did: the archive replaces the file it names.
QString finalTarget(const QString& target)
{
    const QFileInfo fi(target);
    return fi.isSymLink() ? fi.symLinkTarget() : target;
}

} // namespace

void writeArchive(const QString& target, const QString& folder, ProgressPort& progress, int threads)
{
    QList<ArchiveEntry> files;
    for (const QString& path : listDataFiles(folder)) {
        const QFileInfo fi(path);
        files.append({fi.fileName(), fi.size()});
    }
    writeArchive(target, folder, files, progress, threads);
}

void writeArchive(const QString& target, const QString& folder, const QList<ArchiveEntry>& files,
                  ProgressPort& progress, int threads)
{
    if (files.isEmpty())
        return;
    if (threads <= 0)
        threads = std::max(1, QThread::idealThreadCount());

    const QString destination = finalTarget(target);
    const QFileInfo where(destination);
    // Beside the target, so the final rename stays on one file system; an
    // archive holds citizens' personal data: readable by its owner only,
    // from its first byte on.
    os::UniqueFile temp(where.absolutePath(), QLatin1Char('.') + where.fileName() + QLatin1Char('.'),
                        QStringLiteral(".tmp"), 0600);
    QFile out;
    if (!temp.isOpen() || !out.open(temp.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        throw os::Failure(QStringLiteral("Salvarea %1 nu poate fi creata: %2")
                              .arg(QDir::toNativeSeparators(target),
                                   temp.isOpen() ? out.errorString() : os::errorText(temp.error())));
    progress.setMaximum(int(files.size()));
    {
        Writer writer(out, target, progress, threads);
        writer.bytes(le32(files.size()));
        for (int i = 0; i < files.size(); ++i)
            writer.file(i, folder + QLatin1Char('/') + files[i].name, files[i].size);
        writer.finish();
    }
    const auto writeFailed = [&](const QString& why) {
        return os::Failure(
            QStringLiteral("Salvarea %1 nu poate fi scrisa: %2").arg(QDir::toNativeSeparators(target), why));
    };
    if (!out.flush())
        throw writeFailed(out.errorString());
    out.close();
    if (::fsync(temp.fd()) != 0)
        throw writeFailed(os::errorText(errno));
    verifyArchive(temp.path(), target, files, progress);
    if (!temp.close())
        throw writeFailed(os::errorText(errno));
    if (::rename(temp.nativePath().constData(), QFile::encodeName(destination).constData()) != 0)
        throw writeFailed(os::errorText(errno));
    temp.keep();
}

} // namespace backup
