#include "core/params/OutputPath.h"

#include <sys/stat.h>

#include <system_error>

namespace pw {

namespace {

// Links that lead nowhere yet are followed to the name a write would create; a loop ends the
// following where it stands.
constexpr int kMaxLinks = 40;

std::filesystem::path Resolved(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    if (ec)
        return p.lexically_normal();
    for (int i = 0; i < kMaxLinks; ++i) {
        abs = std::filesystem::weakly_canonical(abs, ec);
        if (ec || !std::filesystem::is_symlink(std::filesystem::symlink_status(abs, ec)))
            break;
        const std::filesystem::path to = std::filesystem::read_symlink(abs, ec);
        if (ec)
            break;
        abs = to.is_absolute() ? to : abs.parent_path() / to;
    }
    return abs.lexically_normal();
}

}  // namespace

bool IsParamsFile(const std::filesystem::path& target, const std::filesystem::path& paramsFile) {
    if (target.empty() || paramsFile.empty())
        return false;
    struct stat a {};
    struct stat b {};
    if (::stat(target.c_str(), &a) == 0 && ::stat(paramsFile.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return Resolved(target) == Resolved(paramsFile);
}

}  // namespace pw
