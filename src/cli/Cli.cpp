#include "cli/Cli.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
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

// What to run to create the parameter file that is missing.
std::string MissingFileText(const std::filesystem::path& file, bool named) {
    const std::string init = named ? "phasewright-cli --params " + file.string() + " init"
                                   : std::string("phasewright-cli init");
    return file.string() + " does not exist; run \"" + init + "\" first to create it";
}

// The distance of two words in single-letter edits (Levenshtein).
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The first word of the command line that is neither an option nor an option's value: the
// command as typed. Empty when there is none.
std::string TypedCommand(int argc, char** argv, const CLI::App& app) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0 && a.find('=') == std::string::npos) {
            const CLI::Option* o = app.get_option_no_throw(a);
            if (o != nullptr && o->get_type_size() != 0)
                ++i;  // its value
            continue;
        }
        if (!a.empty() && a[0] == '-')
            continue;
        return a;
    }
    return {};
}

// A word that is not a command, with the command it was most likely meant to be.
std::string UnknownCommandText(const std::string& typed, const std::vector<CommandInfo>& commands) {
    std::string text = "\"" + typed + "\" is not a command";
    std::size_t best = 3;  // more edits than two: no suggestion
    std::string suggestion;
    for (const CommandInfo& c : commands) {
        const std::size_t d = c.name.rfind(typed, 0) == 0 ? 0 : EditDistance(typed, c.name);
        if (d < best) {
            best = d;
            suggestion = c.name;
        }
    }
    if (!suggestion.empty())
        text += "; did you mean \"" + suggestion + "\"?";
    return text;
}

}  // namespace

void RegisterCommand(CommandInfo info) {
    Registry().push_back(std::move(info));
}

bool Context::Load(PLLParams& p) const {
    p = ZeroParams();
    const LoadResult r = LoadParams(p, true, paramsFile);
    if (!r.readFile && !r.error) {
        // A named file that is missing is most likely mistyped: its defaults would pass for
        // the loop asked about. Without --params the defaults are what the program starts with.
        if (paramsNamed) {
            *err << MissingFileText(paramsFile, true) << "\n";
            return false;
        }
        *err << paramsFile.string() << " does not exist: the default loop is used\n";
    }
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
        *err << MissingFileText(paramsFile, paramsFile != kParamsFileName) << "\n";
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

bool Context::LockForChange(std::optional<ParamsFileLock>& lock) const {
    lock.emplace(ParamsFileLock::Acquire(paramsFile));
    if (lock->Failure()) {
        *err << *lock->Failure() << "\n";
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
    // The global options are taken after the command too (`design --params P.TXT`): what a
    // command does not know goes on to the program's own options.
    app.fallthrough();
    Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    std::string paramsFile = kParamsFileName;
    CLI::Option* paramsOption = app.add_option("--params", paramsFile,
                                               "Parameter file (default ./PARAMS.TXT; a file named "
                                               "here must exist, except for init), "
                                               "before or after the command")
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

    // `--csv=` reaches the parser as --csv with its value left out, which for --csv means
    // standard output: an option written with "=" and nothing after it is refused here, as
    // an empty value is everywhere else.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg.size() > 3 && arg.substr(0, 2) == "--" && arg.back() == '=' &&
            arg.find('=') == arg.size() - 1) {
            err << arg.substr(0, arg.size() - 1) << ": an empty value is not a value\n"
                << "Run with --help for more information.\n";
            return kExitUsage;
        }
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
        const bool commandParsed = std::any_of(runners.begin(), runners.end(),
                                               [](const auto& r) { return r.first->parsed(); });
        const std::string typed = TypedCommand(argc, argv, app);
        if (!commandParsed && !typed.empty()) {
            err << UnknownCommandText(typed, commands) << "\n";
        } else {
            err << e.what() << "\n";
        }
        err << "Run with --help for more information.\n";
        return kExitUsage;
    }
    ctx.paramsFile = paramsFile;
    ctx.paramsNamed = paramsOption->count() > 0;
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
