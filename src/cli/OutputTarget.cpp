#include "cli/OutputTarget.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "core/params/OutputPath.h"

namespace pw::cli {

bool CheckOutputTarget(const Context& ctx, std::string_view what, const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *ctx.err << what << ": " << path << " is a folder; give a file name\n";
        return false;
    }
    return CheckNotParamsFile(ctx, what, path);
}

bool CheckNotParamsFile(const Context& ctx, std::string_view what, const std::string& path) {
    if (IsParamsFile(path, ctx.paramsFile)) {
        *ctx.err << what << ": " << path << " is the parameter file; give another file name\n";
        return false;
    }
    return true;
}

}  // namespace pw::cli
