// report: one PDF of the stored design for a design review, drawn without a display. The
// components section is what the components command prints (the same code, run on the same
// record with the same options); the design figures, the pictures and the protocol come from
// the report's own sources, which the window's "Design report..." uses as well.

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QString>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/ChargePumpOutput.h"
#include "cli/Cli.h"
#include "cli/DesignEntryCheck.h"
#include "cli/OutputTarget.h"
#include "cli/StopSignals.h"
#include "core/chargepump/ChargePumpRunOutcome.h"
#include "core/design/Acquisition.h"
#include "core/design/DesignSummary.h"
#include "core/design/LoopConfig.h"
#include "core/design/LoopModel.h"
#include "core/params/Convert.h"
#include "core/schematic/Components.h"
#include "core/sim/Protocol.h"
#include "core/sim/RunPreparation.h"
#include "core/sim/SimulRun.h"
#include "core/sim/SimulSetup.h"
#include "paint/ChargePumpPicture.h"
#include "paint/ChargePumpReport.h"
#include "paint/ChargePumpRunPaint.h"
#include "paint/DesignReport.h"
#include "paint/ReportPictures.h"
#include "paint/SignalDisplay.h"

namespace pw::cli {
namespace {

struct Options {
    std::string file;
    // As `components` takes them.
    std::optional<std::string> c1;
    std::optional<std::string> c1Unit;
    std::optional<std::string> c4;
    std::optional<std::string> c4Unit;
    std::optional<std::string> tolerance;
    std::optional<std::string> draws;
    std::optional<std::string> seed;
};

// The size of the run's picture before the page scales it to its width.
constexpr int kSimulationWidth = 700;
constexpr int kSimulationHeight = 460;

// Runs another command of this program on the same record and takes what it prints (the
// component values, the loop as built and the spread, with components' own options); its
// errors go to the report's stderr. Nothing when it failed.
std::optional<std::vector<std::string>> CommandLines(Context& ctx, std::vector<std::string> args) {
    // The same file, and the same rule for a missing one, as the report's own.
    if (ctx.paramsNamed)
        args.insert(args.begin(), {"--params", ctx.paramsFile.string()});
    args.insert(args.begin(), "phasewright-cli");
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    *ctx.err << err.str();
    if (code != kExitOk)
        return std::nullopt;
    return ReportLines(out.str());
}

// A command run outside a desktop session has no runtime folder, and Qt says so on every
// start; the report never uses one, so that note is dropped. Everything else is said.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// The Gui application the paint routines need, offscreen unless the user chose a platform.
void EnsureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QtMessages);
    static int argc = 1;
    static char name[] = "phasewright-cli";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

struct SimulationPart {
    std::shared_ptr<PLLParams> record;
    std::shared_ptr<SimulEngine> engine;
    std::shared_ptr<SignalDisplay> display;
    std::vector<std::string> summary;
    std::vector<std::string> protocol;
    bool cancelled = false;  // Ctrl-C stopped the run: no report
};

// A fresh run as `simulate` makes it without options: the proposed time, the stored step,
// the filter for LPLL and DPLL, no noise.
std::optional<SimulationPart> FreshRun(Context& ctx, const PLLParams& stored) {
    PreparedRun run = PrepareRun(stored, RunRequest{});
    if (!run.Ready()) {
        *ctx.err << SimulReadFailureText(run.params, run.stop->read) << "\n";
        return std::nullopt;
    }
    SimulationPart part;
    part.record = std::make_shared<PLLParams>(run.params);
    PLLParams& p = *part.record;
    SimulOptions& o = run.options;
    part.engine = std::make_shared<SimulEngine>(&p);
    SimulOutcome outcome;
    {
        // Ctrl-C ends the run cleanly, and no report is written.
        const StopOnSignals stopOnSignals;
        outcome = part.engine->Run(
            run.config, o,
            [&](const std::string& text, const char* caption) {
                *ctx.err << caption << ": " << text << "\n";
            },
            [](std::uint64_t, std::uint64_t) { return !StopFlag().load(); });
    }
    if (outcome.cancelled) {
        *ctx.err << "report: cancelled\n";
        part.cancelled = true;
        return part;
    }
    if (!outcome.ok()) {
        *ctx.err << outcome.refusal->caption << ": " << outcome.refusal->message << "\n";
        return std::nullopt;
    }
    if (!outcome.failure.empty()) {
        *ctx.err << kSimulFailedCaption << ": " << outcome.failure << "\n";
        return std::nullopt;
    }
    const TraceExtremes e = part.engine->Extremes();
    part.display = std::make_shared<SignalDisplay>(
        &p, part.engine->Setup(), e.Trace1Min, e.Trace1Max, e.Trace2Min, e.Trace2Max, 0, 0,
        kSimulationWidth - 1, kSimulationHeight - 1, &part.engine->Trace(),
        part.engine->RecordSpacing());
    part.display->ScaleY();
    part.display->ScaleX(0);
    part.summary.push_back(std::string(o.phiStep ? "Phase step " : "Frequency step ") +
                           (o.phiStep ? std::string(p.ParamTexts[SlotSimuldphi]) + " deg"
                                      : std::string(p.ParamTexts[SlotSimuldf]) + " Hz") +
                           (o.filter ? ", filtered" : "") + "; T = " + p.ParamTexts[SlotSimulT] +
                           " s, " + std::to_string(part.engine->Trace().size()) + " records");
    const ProtocolDateTime when = ProtocolNow();
    part.protocol = ReportProtocolLines(
        ProtocolLines(p, part.engine->Setup().types, !o.phiStep, o.addNoise, when), when);
    // What the run measured, as the printed protocol and simulate --protocol carry it.
    for (const std::string& line :
         ProtocolMeasureLines(part.engine->Measures(), part.engine->LockBand(), o.addNoise))
        part.protocol.push_back(line);
    return part;
}

// Refuses a target that cannot become the report: a folder, the parameter file itself, a
// name that does not end in .pdf.
bool CheckTarget(Context& ctx, const std::string& file) {
    if (file.empty()) {
        *ctx.err << "report: give the name of the PDF file to write\n";
        return false;
    }
    if (!CheckOutputTarget(ctx, "report", file)) {
        return false;
    }
    // A PDF under another name would be opened as that kind of file, and a mistyped name
    // (a.txt for a.pdf) could replace a file of that kind.
    std::string extension = std::filesystem::path(file).extension().string();
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension != ".pdf") {
        *ctx.err << "report: " << file << " does not end in .pdf; give the PDF file a name "
                 << "that does\n";
        return false;
    }
    return true;
}

// The configuration in words, the design figures, the acquisition estimates and the Bode plot,
// from the record whose design entries have been read and checked.
bool AddDesignSections(Context& ctx, const StoredRecord& stored, const PLLParams& checked,
                       DesignReportContent& content) {
    const PLLParams& p = stored.params;
    const LoopConfig& c = stored.config;
    const bool adpll = stored.IsADPLL();
    content.configuration = ReportLines(ConfigSummaryText(p, c));
    for (const std::string& l : ReportLines(FrequencySummaryText(p, c)))
        content.configuration.push_back(l);

    std::string pictureError;
    const auto design = DesignFigureLines(checked, c, stored.poles, pictureError);
    if (!design) {
        *ctx.err << pictureError << "\n";
        return false;
    }
    content.design = *design;
    {
        const double offset = StoredFrequencyStep(checked, adpll);
        const AcquisitionEstimate e =
            adpll ? EstimateADPLLAcquisition(checked, c, offset)
                  : EstimateAcquisition(checked, c, LoadLoopModel(checked, c), offset);
        content.acquisition = ReportAcquisitionLines(AcquisitionSummaryText(e));
    }

    EnsureGuiApplication();
    content.bode = BodeReportPicture(checked, c, stored.poles, pictureError);
    if (!content.bode) {
        *ctx.err << pictureError << "\n";
        return false;
    }
    return true;
}

// What `components` prints with the options given, and the schematic drawing; an ADPLL has
// neither, and takes none of those options.
bool AddComponentSections(Context& ctx, const Options& o, const StoredRecord& stored,
                          DesignReportContent& content) {
    if (stored.IsADPLL()) {
        if (o.c1 || o.c4 || o.tolerance || o.draws || o.seed) {
            *ctx.err << "An ADPLL has no loop filter schematic (its filter is the K counter)\n";
            return false;
        }
        return true;
    }
    std::vector<std::string> args{"components"};
    const std::pair<const char*, const std::optional<std::string>*> passed[] = {
        {"--c1", &o.c1},          {"--c1-unit", &o.c1Unit},      {"--c4", &o.c4},
        {"--c4-unit", &o.c4Unit}, {"--tolerance", &o.tolerance}, {"--draws", &o.draws},
        {"--seed", &o.seed}};
    for (const auto& [name, value] : passed) {
        if (*value) {
            args.push_back(name);
            args.push_back(**value);
        }
    }
    const auto components = CommandLines(ctx, args);
    if (!components)
        return false;
    content.components = *components;
    std::string pictureError;
    content.schematic = SchematicReportPicture(SchematicFor(stored.config), pictureError);
    if (!pictureError.empty())
        *ctx.err << "report: " << pictureError << "\n";
    return true;
}

// The fresh run: its picture, its summary line and its protocol. The picture draws from the
// run's record and trace, so the part returned must outlive the content.
std::optional<SimulationPart> AddSimulationSections(Context& ctx, const StoredRecord& stored,
                                                    DesignReportContent& content) {
    std::optional<SimulationPart> run = FreshRun(ctx, stored.params);
    if (!run || run->cancelled)
        return run;
    QFont axisFont(QStringLiteral("DejaVu Sans"));
    axisFont.setPointSize(8);
    content.simulation = SignalReportPicture(run->display, axisFont);
    content.simulationSummary = run->summary;
    content.protocol = run->protocol;
    return run;
}

// The charge-pump loop's report: its settings, design and figures, and what `components` prints
// of it (the parts as built and the spread, with the same options).
int RunChargePump(Context& ctx, const Options& o, const ChargePumpRecord& record) {
    if (o.c1 || o.c1Unit || o.c4 || o.c4Unit) {
        *ctx.err << "--c1 and --c4 are not for the charge-pump loop (kind=chargepump)\n";
        return kExitUsage;
    }
    const ChargePumpReportText text = ChargePumpReportOf(record);
    if (!text.ok) {
        *ctx.err << text.error << "\n";
        return kExitUsage;
    }
    DesignReportContent content;
    content.title = "Phasewright design report";
    content.subtitle = "Parameters: " + ChargePumpFileOf(ctx.paramsFile).string() + "; " +
                       ProtocolDateLine(ProtocolNow());
    std::vector<std::string> args{"components"};
    const std::pair<const char*, const std::optional<std::string>*> passed[] = {
        {"--tolerance", &o.tolerance}, {"--draws", &o.draws}, {"--seed", &o.seed}};
    for (const auto& [name, value] : passed) {
        if (*value) {
            args.push_back(name);
            args.push_back(**value);
        }
    }
    const auto components = CommandLines(ctx, args);
    if (!components)
        return kExitUsage;
    EnsureGuiApplication();
    std::vector<std::string> pictureErrors;
    FillChargePumpReport(text, record.settings, *components, content, pictureErrors);
    for (const std::string& e : pictureErrors)
        *ctx.err << "report: " << e << "\n";
    // The simulation page: the run `simulate` makes of the stored settings, as it makes it.
    const ChargePumpRunRequest request;
    const PreparedChargePumpRun prepared = PrepareChargePumpRun(record.settings, request);
    if (!prepared.ok) {
        *ctx.err << "charge-pump simulation: " << prepared.error << "\n";
        return kExitUsage;
    }
    ChargePumpRunOutcome run;
    {
        const StopOnSignals stopOnSignals;
        run = RunPreparedChargePump(prepared, request, &StopFlag());
    }
    if (run.cancelled) {
        *ctx.err << "report: cancelled\n";
        return kExitCancelled;
    }
    if (!run.result.ok) {
        *ctx.err << "charge-pump simulation: " << run.result.error << "\n";
        return kExitUsage;
    }
    QFont axisFont(QStringLiteral("DejaVu Sans"));
    axisFont.setPointSize(8);
    AddChargePumpRunToReport(content, run, axisFont);
    int pages = 0;
    const QString error = WriteDesignReport(QFile::decodeName(o.file.c_str()), content, &pages);
    if (!error.isEmpty()) {
        *ctx.err << "The report could not be written to " << o.file << ": " << error.toStdString()
                 << "\n";
        return kExitUsage;
    }
    *ctx.out << "Design report written to " << o.file << " (" << pages << " pages)\n";
    return kExitOk;
}

int Run(Context& ctx, const Options& o) {
    if (!CheckTarget(ctx, o.file))
        return kExitUsage;
    if (const ChargePumpChoice cp = ChooseChargePump(ctx); cp.failed || cp.selected)
        return cp.failed ? kExitUsage : RunChargePump(ctx, o, cp.record);
    const std::optional<StoredRecord> stored =
        LoadCheckedRecord(ctx, RecordRules::ConfigurationAndDesign);
    if (!stored)
        return kExitUsage;
    PLLParams checked = stored->params;
    if (!ReadAndCheckDesignEntries(ctx, checked,
                                   stored->IsADPLL() ? DesignPanel::ADPLL : DesignPanel::LDPLL))
        return kExitUsage;

    DesignReportContent content;
    content.title = "Phasewright design report";
    content.subtitle =
        "Parameters: " + ctx.paramsFile.string() + "; " + ReportDateText(ProtocolNow());
    if (!AddDesignSections(ctx, *stored, checked, content) ||
        !AddComponentSections(ctx, o, *stored, content))
        return kExitUsage;
    const std::optional<SimulationPart> run = AddSimulationSections(ctx, *stored, content);
    if (!run)
        return kExitUsage;
    if (run->cancelled)
        return kExitCancelled;

    int pages = 0;
    const QString error = WriteDesignReport(QFile::decodeName(o.file.c_str()), content, &pages);
    if (!error.isEmpty()) {
        *ctx.err << "The report could not be written to " << o.file << ": " << error.toStdString()
                 << "\n";
        return kExitUsage;
    }
    *ctx.out << "Design report written to " << o.file << " (" << pages << " pages)\n";
    return kExitOk;
}

const CommandRegistrar kReport({
    "report",
    "Write one PDF of the stored design: configuration, design values, Bode plot, schematic "
    "with the loop as built, and a fresh simulation with its protocol",
    [](CLI::App& sub) {
        auto o = std::make_shared<Options>();
        const auto units = CLI::IsMember({"F", "mF", "uF", "nF", "pF"});
        sub.add_option("file", o->file, "The PDF file to write")->required();
        sub.add_option("--c1", o->c1, "Capacitor C1 (C1 entry), as components takes it");
        sub.add_option("--c1-unit", o->c1Unit, "Unit of C1: F, mF, uF, nF or pF")->check(units);
        sub.add_option("--c4", o->c4, "Capacitor C4 of the second section (orders 4 and 5)");
        sub.add_option("--c4-unit", o->c4Unit, "Unit of C4")->check(units);
        sub.add_option("--tolerance", o->tolerance,
                       "Add the spread over part tolerances R%,C% (for example 1,5)");
        sub.add_option("--draws", o->draws, "Monte Carlo draws with --tolerance (default 1000)");
        sub.add_option("--seed", o->seed, "Seed of the Monte Carlo draws (default 1)");
        return [o](Context& ctx) { return Run(ctx, *o); };
    },
});

}  // namespace
}  // namespace pw::cli
