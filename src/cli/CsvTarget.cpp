#include "cli/CsvTarget.h"

#include <ostream>

namespace pw::cli {

CLI::Option* AddCsvOption(CLI::App& sub, std::string& target, const std::string& rows) {
    const std::string help =
        "Write " + rows +
        " as comma-separated values to FILE: one header row with the units, then numbers. "
        "FILE - (or --csv alone) is standard output, and the other lines then go to standard "
        "error";
    // A value that is left out becomes the default text, "-". An empty value given (`--csv ''`,
    // `--csv=`) is a mistake, not the option left out: the parser skips the checks on an empty
    // value of an option whose value may be left out, so the assignment refuses it.
    return sub
        .add_option_function<std::string>(
            "--csv",
            [&target](const std::string& value) {
                if (value.empty()) {
                    throw CLI::ValidationError(
                        "--csv",
                        "an empty value is not a file name; give FILE, or - for standard "
                        "output");
                }
                target = value;
            },
            help)
        ->expected(0, 1)
        ->default_str(kCsvStdout);
}

std::ostream& SummaryStream(const Context& ctx, const std::string& csvTarget) {
    return csvTarget == kCsvStdout ? *ctx.err : *ctx.out;
}

bool WriteCsvTarget(const Context& ctx, const std::string& option, const std::string& target,
                    const FileWriter& write) {
    if (target.empty()) {
        *ctx.err << option << " needs a file name, or - for standard output\n";
        return false;
    }
    if (target == kCsvStdout) {
        write(*ctx.out);
        return static_cast<bool>(*ctx.out);
    }
    const ReplaceResult r = ReplaceFile(target, write);
    if (r.outcome != ReplaceOutcome::Replaced) {
        *ctx.err << target << ": cannot be written: " << r.error << "\n";
        return false;
    }
    return true;
}

}  // namespace pw::cli
