#pragma once
// The file operations that decide what a table holds after a crash: writes,
// truncation, syncing and renames. The engine makes them through the file
// system in use, so a test can put in a layer that forgets what was not
// synced when the power goes, and see what a kill alone cannot show (the
// page cache outlives a killed process, not a power cut).
#include <QString>
#include <cstddef>
#include <sys/types.h>

namespace os {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // A positioned write repeated until all `n` bytes went through; false
    // (errno set) on an error.
    virtual bool pwriteAll(int fd, const char* buf, size_t n, off_t at);
    // The in-kernel copy of copy_file_range(2), same contract.
    virtual ssize_t copyRange(int from, loff_t* fromAt, int to, loff_t* toAt, size_t n);
    // These return 0, or -1 with errno set, as the system calls do.
    virtual int truncate(int fd, off_t length);
    virtual int syncData(int fd); // fdatasync: the bytes and the size
    virtual int sync(int fd); // fsync; on a folder, the names in it
    virtual int rename(const char* from, const char* to);
    virtual int link(const char* from, const char* to);
    virtual int unlink(const char* path);
    // Sends the names of `folder` to the disk (a created or renamed file's
    // name outlives a crash only then); false when it cannot be opened.
    bool syncFolder(const QString& folder);

    // The system's own, unless a test has put another in place.
    static FileSystem& current();

    // Puts `fs` in place for as long as this object lives (tests only; the
    // engine never changes it).
    class Override {
    public:
        explicit Override(FileSystem& fs);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        FileSystem* before_;
    };
};

// Takes the lock of the whole file without waiting: shared to read, exclusive
// to write. Open-file-description locks where the system has them, so they
// conflict between descriptors of one process too and closing another
// descriptor of the same file does not drop them.
bool tryLock(int fd, bool exclusive);

// A positioned read repeated until all `n` bytes came; false on an error or
// an end of file before that.
bool preadAll(int fd, char* buf, size_t n, off_t at);
// The same write through the file system in use.
inline bool pwriteAll(int fd, const char* buf, size_t n, off_t at)
{
    return FileSystem::current().pwriteAll(fd, buf, n, at);
}

} // namespace os
