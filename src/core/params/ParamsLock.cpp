#include "core/params/ParamsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include "core/params/Convert.h"

namespace pw {

namespace {

// The locks this process holds: the folder's descriptor and how many holders share it.
struct Held {
    int fd = -1;
    int count = 0;
};

std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, Held>& Table() {
    static std::map<std::string, Held> table;
    return table;
}

std::string FolderKey(const std::filesystem::path& file) {
    std::error_code ec;
    // The folder of the file a link leads to: that is where the save renames.
    const std::filesystem::path abs = std::filesystem::absolute(file, ec);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(abs, ec);
    return (ec ? abs : canonical).lexically_normal().parent_path().string();
}

}  // namespace

ParamsFileLock ParamsFileLock::Acquire(const std::filesystem::path& file,
                                       std::chrono::milliseconds wait) {
    ParamsFileLock lock;
    const std::string key = FolderKey(file);
    {
        const std::lock_guard<std::mutex> guard(TableMutex());
        auto it = Table().find(key);
        if (it != Table().end()) {
            ++it->second.count;
            lock.key_ = key;
            return lock;
        }
    }
    const int fd = ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lock;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            if (errno == EWOULDBLOCK || errno == EAGAIN)
                lock.failure_ = ShownPath(file) + " is being changed by another program (waited " +
                                std::to_string(wait.count() / 1000) + " s); try again";
            return lock;  // a file system without locks: nothing to wait for
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::lock_guard<std::mutex> guard(TableMutex());
    Table()[key] = Held{fd, 1};
    lock.key_ = key;
    return lock;
}

ParamsFileLock::ParamsFileLock(ParamsFileLock&& other) noexcept
    : key_(std::move(other.key_)), failure_(std::move(other.failure_)) {
    other.key_.clear();
}

ParamsFileLock::~ParamsFileLock() {
    if (key_.empty())
        return;
    const std::lock_guard<std::mutex> guard(TableMutex());
    auto it = Table().find(key_);
    if (it == Table().end() || --it->second.count > 0)
        return;
    ::flock(it->second.fd, LOCK_UN);
    ::close(it->second.fd);
    Table().erase(it);
}

}  // namespace pw
