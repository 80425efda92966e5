/*
 * Sorts a path into an InputFileKind by opening it and then asking fstat about the descriptor, so
 * the answer concerns the object actually opened.
 */
#include "core/params/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pw {

InputFileCheck CheckInputFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        // A link whose target does not exist also ends here.
        if (e == ENOENT)
            return {InputFileKind::Missing, {}};
        if (e == EISDIR)
            return {InputFileKind::Folder, {}};
        return {InputFileKind::Unreadable, std::strerror(e)};
    }
    struct stat st {};
    const int statResult = ::fstat(fd, &st);
    // Saved before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    if (statResult != 0)
        return {InputFileKind::Unreadable, std::strerror(e)};
    // A folder normally opens read-only without error, so it is recognised here.
    if (S_ISDIR(st.st_mode))
        return {InputFileKind::Folder, {}};
    if (!S_ISREG(st.st_mode))
        return {InputFileKind::NotRegular, {}};
    return {InputFileKind::Regular, {}};
}

}  // namespace pw
