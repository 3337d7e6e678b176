// Writing an archive. Each file is cut into fixed chunks that worker threads
// deflate independently, every chunk primed with the 32 KiB before it; the
// chunks join into one zlib stream per file (sync-flushed, byte-aligned
// pieces, the last one finished) and their Adler-32 sums are combined. The
// chunk boundaries depend only on the file, so the bytes are the same for any
// number of threads, and no file is ever held whole in memory.
#include "backup/Archive.h"

#include "backup/DataFiles.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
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
    Writer(QSaveFile& out, ProgressPort& progress, int threads)
        : out_(out), progress_(progress), workers_(threads), limit_(3 * threads)
    {
    }

    void bytes(const QByteArray& b) { items_.push_back({Item::Bytes, b, nullptr, 0}); }

    void file(int index, const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw os::Failure(QStringLiteral("Fisierul %1 nu poate fi citit: %2")
                                  .arg(QDir::toNativeSeparators(path), in.errorString()));
        const qint64 size = in.size();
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
                                  .arg(QDir::toNativeSeparators(out_.fileName()), out_.errorString()));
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

    QSaveFile& out_;
    ProgressPort& progress_;
    Workers workers_;
    int limit_;
    int inFlight_ = 0;
    uLong adler_ = 1;
    std::deque<Item> items_;
};

} // namespace

void writeArchive(const QString& target, const QString& folder, ProgressPort& progress, int threads)
{
    const QStringList files = listDataFiles(folder);
    if (files.isEmpty())
        return;
    if (threads <= 0)
        threads = std::max(1, QThread::idealThreadCount());

    QSaveFile out(target);
    // An archive holds citizens' personal data: readable by its owner only,
    // from its first byte on.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw os::Failure(QStringLiteral("Salvarea %1 nu poate fi creata: %2")
                              .arg(QDir::toNativeSeparators(target), out.errorString()));
    progress.setMaximum(int(files.size()));
    Writer writer(out, progress, threads);
    writer.bytes(le32(files.size()));
    for (int i = 0; i < files.size(); ++i)
        writer.file(i, files[i]);
    writer.finish();
    if (!out.commit())
        throw os::Failure(QStringLiteral("Salvarea %1 nu poate fi scrisa: %2")
                              .arg(QDir::toNativeSeparators(target), out.errorString()));
}

} // namespace backup
