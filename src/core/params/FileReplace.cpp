#include "core/params/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <system_error>
#include <vector>

namespace pw {

namespace {

// An output buffer over a file descriptor that keeps the first error of write(2), so that the
// caller can say why a write failed instead of that it failed.
class FdWriteBuf : public std::streambuf {
  public:
    explicit FdWriteBuf(int fd) : fd_(fd), buffer_(1 << 16) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int Error() const { return error_; }

    // Writes what is buffered; false (and Error() set) when the system refused.
    bool Drain() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && error_ == 0) {
            const ssize_t n = ::write(fd_, data, left);
            if (n < 0) {
                if (errno != EINTR) {
                    error_ = errno;
                }
                continue;
            }
            if (n == 0) {
                error_ = EIO;
                break;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

  protected:
    int_type overflow(int_type c) override {
        if (!Drain()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

  private:
    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

// Runs the writer into fd and drains it; the error text, or empty.
std::string WriteInto(int fd, const FileWriter& write, bool& abandoned) {
    FdWriteBuf buf(fd);
    std::ostream out(&buf);
    abandoned = !write(out);
    if (abandoned) {
        return {};
    }
    out.flush();
    if (buf.Error() != 0) {
        return ErrorText(buf.Error());
    }
    if (!out) {
        return ErrorText(EIO);
    }
    return {};
}

// Syncs fd; devices and pipes that cannot be synced are no failure.
int SyncError(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP) {
        return 0;
    }
    return errno;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The rename is done either way; a folder that cannot be synced only loses the
        // guarantee that it survives a power cut.
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Writes, syncs and closes fd; the first failure's text, or empty. The descriptor is closed
// in every case; a write the writer abandoned is neither synced nor reported.
std::string WriteSyncClose(int fd, const FileWriter& write, bool& abandoned) {
    std::string error = WriteInto(fd, write, abandoned);
    if (error.empty() && !abandoned) {
        if (const int e = SyncError(fd)) {
            error = ErrorText(e);
        }
    }
    if (::close(fd) != 0 && error.empty() && !abandoned) {
        error = ErrorText(errno);
    }
    return error;
}

ReplaceResult Failure(std::string why) {
    return {ReplaceOutcome::Failed, std::move(why)};
}

// Writes into something that is not a regular file, as it is.
ReplaceResult WriteInPlace(const std::filesystem::path& target, const FileWriter& write) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return Failure(ErrorText(errno));
    }
    bool abandoned = false;
    const std::string error = WriteSyncClose(fd, write, abandoned);
    if (!error.empty()) {
        return Failure(error);
    }
    return {abandoned ? ReplaceOutcome::Abandoned : ReplaceOutcome::Replaced, {}};
}

}  // namespace

ReplaceResult ReplaceFile(const std::filesystem::path& file, const FileWriter& write) {
    namespace fs = std::filesystem;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // Opened by the name given: /dev/stdout leads through links that only open resolves.
        return WriteInPlace(file, write);
    }
    std::error_code linkError;
    const fs::path target =
        fs::is_symlink(file, linkError) ? fs::weakly_canonical(file, linkError) : file;
    // The rename below would replace a file that cannot be written (one the user made
    // read-only, or another user's) instead of failing as writing into it does.
    if (exists && S_ISREG(st.st_mode) &&
        ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         ::access(target.c_str(), W_OK) != 0)) {
        return Failure("the file is read-only");
    }

    fs::path tmp = target;
    tmp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return Failure(ErrorText(errno));
    }
    const auto discard = [&tmp](std::string why) {
        ::unlink(tmp.c_str());
        return Failure(std::move(why));
    };
    if (exists && S_ISREG(st.st_mode)) {
        // The new file keeps the permissions of the one it replaces.
        (void)::fchmod(fd, st.st_mode & 07777);
    }
    bool abandoned = false;
    const std::string error = WriteSyncClose(fd, write, abandoned);
    if (abandoned) {
        ::unlink(tmp.c_str());
        return {ReplaceOutcome::Abandoned, {}};
    }
    if (!error.empty()) {
        return discard(error);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return discard(ErrorText(errno));
    }
    SyncFolder(target.parent_path());
    return {ReplaceOutcome::Replaced, {}};
}

}  // namespace pw
