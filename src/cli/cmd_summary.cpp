// summary: the per-point summary of a batch from the CSV rows of its shards, the same text
// `--summary` writes for the whole batch run at once, so that a batch spread over a job runner
// ends in the same figures.

#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/BatchCommand.h"
#include "cli/Cli.h"
#include "core/batch/ShardRows.h"
#include "core/params/Convert.h"

namespace pw::cli {
namespace {

// Filled by the option parser and read by RunSummary. An empty `total` means that no run count was
// given, so `--total ""` acts like leaving the option out.
struct SummaryArgs {
    std::vector<std::string> files;
    std::string total;
    bool json = false;
};

// The whole text of `file` ("-": standard input), or nothing when it cannot be read.
std::optional<std::string> ReadText(const std::string& file) {
    std::ostringstream text;
    if (file == "-") {
        text << std::cin.rdbuf();
        return std::cin.bad() ? std::nullopt : std::optional<std::string>(text.str());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // An empty input makes this insertion set failbit on `text`, not on `in`, so an empty file
    // comes back as an empty string and not as unreadable.
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

// Works in three stages: check the arguments, load every file into one ShardRows, then print. A
// bad --total or an unreadable file ends in kExitUsage; rows that are refused, while reading or
// summarising, end in kExitCheckFailed.
int RunSummary(Context& ctx, const SummaryArgs& a) {
    std::ostream& err = *ctx.err;
    std::optional<std::size_t> total;
    if (!a.total.empty()) {
        // The parser is given only the upper limit, so the lower one is tested here: "0" may parse
        // but is still refused by `*t < 1`.
        const auto t = ParseWholeNumber(a.total, kGridMaxRuns);
        if (!t || *t < 1) {
            err << "summary: --total: \"" << ShownText(a.total)
                << "\" is not a whole number from 1 to " << kGridMaxRuns << "\n";
            return kExitUsage;
        }
        total = static_cast<std::size_t>(*t);
    }
    // One object takes the rows of all files, because a point's runs may be spread over several
    // shards.
    ShardRows rows;
    for (const std::string& file : a.files) {
        const std::optional<std::string> text = ReadText(file);
        if (!text) {
            err << "summary: " << file << ": cannot be read\n";
            return kExitUsage;
        }
        if (!rows.Read(file, *text)) {
            err << "summary: " << rows.Error() << "\n";
            return kExitCheckFailed;
        }
    }
    std::ostream& out = *ctx.out;
    const SweepLayout& layout = rows.Layout();
    JsonObjectStream json(out);
    if (a.json) {
        json.BeginArray("summary");
    }
    // Everything is checked before the first point is printed.
    bool headed = false;
    const bool ok = rows.Summarise(total, [&](const SweepPointSummary& p) {
        if (a.json) {
            json.Item(PointSummaryJson(layout, p));
            return;
        }
        // The header waits for the first point, so a CSV summary that fails before any point
        // leaves the output empty.
        if (!headed) {
            out << SweepSummaryCsvHeader(layout);
            headed = true;
        }
        out << SweepSummaryCsvLine(p);
    });
    if (!ok) {
        err << "summary: " << rows.Error() << "\n";
        return kExitCheckFailed;
    }
    // The array must be closed before "runs" is added, which makes it a member beside "summary"
    // and not an entry in it.
    if (a.json) {
        json.EndArray();
        json.Member("runs", rows.RowCount());
        json.End();
    }
    out.flush();
    return kExitOk;
}

const CommandRegistrar kSummary({
    "summary",
    "Summarise the CSV rows of a batch's shards (sweep or montecarlo --shard K/N, in any "
    "order, in one file or several): print the per-point summary that --summary of the whole "
    "batch writes, byte for byte; the rows must be those of one batch, each index once",
    [](CLI::App& sub) {
        // The options keep references to these fields and are filled in after this setup function
        // has returned. The returned callback holds a copy of the shared pointer, which keeps the
        // fields alive until the command runs.
        auto a = std::make_shared<SummaryArgs>();
        sub.add_option("rows", a->files, "The shards' row files (- for standard input)")
            ->required();
        sub.add_option("--total", a->total,
                       "The runs of the whole batch (points times runs per point); without it "
                       "the highest index found ends the batch");
        sub.add_flag("--json", a->json, "Print the summary as JSON");
        return [a](Context& ctx) { return RunSummary(ctx, *a); };
    },
});

}  // namespace
}  // namespace pw::cli
