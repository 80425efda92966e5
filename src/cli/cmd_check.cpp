// check: loads the parameter file as the program does at start-up and reports what it finds.

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "cli/JsonOutput.h"
#include "core/chargepump/ChargePumpFile.h"
#include "core/design/ConfigChecks.h"
#include "core/design/LoopConfig.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"

namespace pw::cli {
namespace {

// What check found, for the lines and for --json.
struct CheckFindings {
    std::string file;
    bool readFile = false;
    std::vector<ParamProblem> warnings;
    std::optional<ParamProblem> error;  // the file does not load
    std::string ruleBreak;              // it loads, but a value breaks a rule
    std::string chargePumpProblem;      // the charge-pump loop's file beside it does not load
    int trailingLine = 0;               // the first line after the last item, when there is one
};

void PrintFindings(std::ostream& out, const CheckFindings& f) {
    if (f.error) {
        out << f.file;
        if (f.error->line > 0) {
            out << ":" << f.error->line;
        }
        out << ": " << f.error->message;
        if (!f.error->found.empty()) {
            out << " (found \"" << f.error->found << "\")";
        }
        out << "\n";
        return;
    }
    for (const ParamProblem& w : f.warnings) {
        out << f.file << ":" << w.line << ": warning: " << w.message << "\n";
    }
    if (f.trailingLine > 0) {
        // Not read, and kept on every save: a later version's items, or a mistake.
        out << f.file << ":" << f.trailingLine
            << ": content after the last item is not read (it is kept when the file is saved)\n";
    } else if (!f.ruleBreak.empty()) {
        out << f.file << ": " << f.ruleBreak << "\n";
    } else if (!f.chargePumpProblem.empty()) {
        out << f.chargePumpProblem << "\n";
    } else if (!f.readFile) {
        out << "ok (" << f.file << " does not exist; the defaults are used)\n";
    } else {
        out << "ok\n";
    }
}

Json ProblemJson(const ParamProblem& p) {
    Json j;
    if (p.line > 0) {
        j["line"] = p.line;
    } else {
        SetNotApplicable(j, "line", "the problem is the file's, not a line's");
    }
    j["message"] = p.message;
    j["found"] = p.found;
    return j;
}

Json FindingsJson(const CheckFindings& f) {
    Json j;
    j["ok"] = !f.error && f.ruleBreak.empty() && f.chargePumpProblem.empty() && f.trailingLine == 0;
    j["file"] = f.file;
    j["file_exists"] = f.readFile || f.error.has_value();
    Json warnings = Json::array();
    for (const ParamProblem& w : f.warnings) {
        warnings.push_back(ProblemJson(w));
    }
    j["warnings"] = std::move(warnings);
    if (f.error) {
        j["problem"] = ProblemJson(*f.error);
    } else if (f.trailingLine > 0) {
        j["problem"] = Json{{"line", f.trailingLine},
                            {"message",
                             "content after the last item is not read (it is kept when "
                             "the file is saved)"}};
    } else if (!f.ruleBreak.empty()) {
        j["problem"] = Json{{"message", f.ruleBreak}};
        SetNotApplicable(j["problem"], "line", "a rule over the values, not a line's text");
    } else if (!f.chargePumpProblem.empty()) {
        j["problem"] = Json{{"message", f.chargePumpProblem}};
        SetNotApplicable(j["problem"], "line", "the line is named in the message");
    } else {
        SetNotApplicable(
            j, "problem",
            f.readFile ? "none found" : "the file does not exist; the defaults are used");
    }
    return j;
}

const CommandRegistrar kCheck({
    "check",
    "Load the parameter file as the program does at start-up; report the first problem or ok",
    [](CLI::App& sub) {
        auto json = std::make_shared<bool>(false);
        sub.add_flag("--json", *json,
                     "Print what was found as one JSON object (ok, the file, the warnings, the "
                     "problem)");
        return [json](Context& ctx) {
            PLLParams p = ZeroParams();
            const LoadResult r = LoadParams(p, true, ctx.paramsFile);
            CheckFindings f;
            f.file = ShownPath(ctx.paramsFile);
            f.readFile = r.readFile;
            if (!r.readFile && !r.error && ctx.paramsNamed) {
                // A mistyped --params must not pass for a good file.
                *ctx.err << f.file << " does not exist; run \"phasewright-cli --params " << f.file
                         << " init\" first to create it\n";
                return kExitUsage;
            }
            if (r.error) {
                f.error = *r.error;
            } else {
                f.warnings = r.warnings;
                f.trailingLine = r.trailingLine;
                // A file that loads may still hold values no dialog accepts (edited by hand).
                if (auto broken = CheckRecordRules(p, LoopConfigFromFlags(p),
                                                   RecordRules::ConfigurationAndDesign)) {
                    f.ruleBreak = RuleBreakText(p, *broken);
                }
                // The charge-pump loop's settings beside it are checked too, when they exist.
                const ChargePumpLoad cp = LoadChargePumpFile(ctx.paramsFile);
                if (f.ruleBreak.empty() && cp.problem) {
                    f.chargePumpProblem = ChargePumpFileOf(ctx.paramsFile).string();
                    if (cp.problem->line > 0)
                        f.chargePumpProblem += ":" + std::to_string(cp.problem->line);
                    f.chargePumpProblem += ": " + cp.problem->message;
                }
            }
            if (*json) {
                WriteJson(*ctx.out, FindingsJson(f));
            } else {
                PrintFindings(*ctx.out, f);
            }
            const bool failed = f.error || !f.ruleBreak.empty() || !f.chargePumpProblem.empty() ||
                                f.trailingLine > 0;
            return failed ? kExitCheckFailed : kExitOk;
        };
    },
});

}  // namespace
}  // namespace pw::cli
