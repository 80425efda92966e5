#include "cli/Cli.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <vector>

#include "cli/OptionChecks.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"

namespace pw::cli {

namespace {
std::vector<CommandInfo>& Registry() {
    static std::vector<CommandInfo> commands;
    return commands;
}
}  // namespace

void RegisterCommand(CommandInfo info) {
    Registry().push_back(std::move(info));
}

bool Context::Load(PLLParams& p) const {
    p = ZeroParams();
    const LoadResult r = LoadParams(p, true, paramsFile);
    for (const ParamProblem& w : r.warnings) {
        *err << ShownPath(paramsFile) << ":" << w.line << ": warning: " << w.message << "\n";
    }
    if (r.error) {
        *err << ShownPath(paramsFile);
        if (r.error->line > 0) {
            *err << ":" << r.error->line;
        }
        *err << ": " << r.error->message << "\n";
        return false;
    }
    return true;
}

bool Context::Save(const PLLParams& p) const {
    std::error_code ec;
    if (!std::filesystem::exists(paramsFile, ec) && !ec) {
        // Only init creates a parameter file; the others change one that is there.
        const std::string init =
            paramsFile == kParamsFileName
                ? std::string("phasewright-cli init")
                : "phasewright-cli --params " + ShownPath(paramsFile) + " init";
        *err << ShownPath(paramsFile) << " does not exist; run \"" << init
             << "\" first to create it\n";
        return false;
    }
    return SaveNew(p);
}

bool Context::SaveNew(const PLLParams& p) const {
    if (auto e = SaveParams(p, paramsFile)) {
        *err << *e << "\n";
        return false;
    }
    return true;
}

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "phasewright-cli: design and simulate phase-locked loops from the command line.\n"
        "Works on the parameter file PARAMS.TXT that the Phasewright program uses.",
        "phasewright-cli"};
    app.require_subcommand(1);
    Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    std::string paramsFile = kParamsFileName;
    app.add_option("--params", paramsFile, "Parameter file (default ./PARAMS.TXT)")
        ->check(NonEmptyValue());
    app.set_version_flag("--version", "phasewright-cli " PHASEWRIGHT_VERSION,
                         "Print the version and exit");

    std::vector<CommandInfo> commands = Registry();
    std::sort(commands.begin(), commands.end(),
              [](const CommandInfo& a, const CommandInfo& b) { return a.name < b.name; });
    std::vector<std::pair<CLI::App*, std::function<int(Context&)>>> runners;
    for (const CommandInfo& c : commands) {
        CLI::App* sub = app.add_subcommand(c.name, c.description);
        runners.emplace_back(sub, c.setup(*sub));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp& e) {
        out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            // --help of a subcommand.
            for (auto& [sub, run] : runners) {
                if (sub->parsed()) {
                    out << sub->help();
                    return kExitOk;
                }
            }
            out << app.help();
            return kExitOk;
        }
        err << e.what() << "\n";
        err << "Run with --help for more information.\n";
        return kExitUsage;
    }
    ctx.paramsFile = paramsFile;
    for (auto& [sub, run] : runners) {
        if (sub->parsed()) {
            try {
                return run(ctx);
            } catch (const std::exception& e) {
                err << "error: " << e.what() << "\n";
                return kExitUsage;
            }
        }
    }
    return kExitUsage;
}

}  // namespace pw::cli
