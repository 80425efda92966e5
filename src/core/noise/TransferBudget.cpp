/*
 * Turns a set of noise sources and a loop's transfers into curves, dominance ranges and integrated
 * figures. The inputs are checked first, then the densities are sampled over the range into one
 * table, from which the curves, the total and the dominance are read. The figures do not use that
 * table: they evaluate the contributors again over the band, which may differ from the range. A
 * failure at any stage returns a result with ok false and a message.
 */
#include "core/noise/TransferBudget.h"

#include <cmath>
#include <numbers>
#include <string>

namespace pw {

NoiseAnalysis AnalyseTransferBudget(const NoiseTransferFunction& transferAt, double fOutHz,
                                    const std::vector<NoiseContributor>& contributors,
                                    const NoiseRange& range, const NoiseBand& band,
                                    const std::string& badHint) {
    NoiseAnalysis a;
    // Returns a copy of the analysis as filled so far, so a failed result can still hold offsets
    // or curves; ok has to be read first.
    auto fail = [&](std::string why) {
        a.ok = false;
        a.error = std::move(why);
        return a;
    };
    if (contributors.empty())
        return fail("no noise source is given");
    if (const auto why = CheckNoiseRange(range))
        return fail(*why);
    if (const auto why = CheckNoiseBand(band))
        return fail(*why);
    if (!(std::isfinite(fOutHz) && fOutHz > 0.0))
        return fail("the output frequency must be a positive number of Hz");
    a.fOutHz = fOutHz;

    // Keeps the first bad offset only. The integration callbacks below cannot leave the function,
    // so they record the failure here and it is checked once they are done.
    std::string bad;
    auto transfer = [&](double f) {
        const NoiseTransfer t = transferAt(f);
        if (!t.ok && bad.empty())
            bad = "the loop response is not a number at " + NoiseNumberText(f) + " Hz" + badHint;
        return t;
    };

    a.offsetsHz = NoiseLogGrid(range.fromHz, range.toHz, range.points);
    const std::size_t n = a.offsetsHz.size();
    std::vector<std::vector<double>> s(contributors.size(), std::vector<double>(n));
    for (std::size_t k = 0; k < n; ++k) {
        const NoiseTransfer t = transfer(a.offsetsHz[k]);
        if (!t.ok)
            return fail(bad);
        for (std::size_t i = 0; i < contributors.size(); ++i) {
            s[i][k] = contributors[i].outputDensity(a.offsetsHz[k], t);
            // A contributor that cannot be evaluated (a singular circuit) would turn every
            // figure and the total into NaN: it is reported instead.
            if (!(s[i][k] >= 0.0) || std::isinf(s[i][k]))
                return fail("the " + contributors[i].name + " contribution is not a number at " +
                            NoiseNumberText(a.offsetsHz[k]) + " Hz");
        }
    }
    a.total.name = "total";
    a.total.dbcHz.assign(n, 0.0);
    // Powers add, decibels do not: two equal sources at -100 dBc/Hz total about -97.
    std::vector<double> totalS(n, 0.0);
    for (std::size_t i = 0; i < contributors.size(); ++i) {
        NoiseCurve curve{contributors[i].name, std::vector<double>(n)};
        for (std::size_t k = 0; k < n; ++k) {
            curve.dbcHz[k] = NoiseDb(s[i][k]);
            totalS[k] += s[i][k];
        }
        a.contributors.push_back(std::move(curve));
    }
    for (std::size_t k = 0; k < n; ++k)
        a.total.dbcHz[k] = NoiseDb(totalS[k]);

    // Dominance: the largest contributor at each point; a change between two points is put
    // at their geometric mean.
    auto largest = [&](std::size_t k) {
        // The comparison is strict, so on a tie the contributor given first wins.
        std::size_t best = 0;
        for (std::size_t i = 1; i < contributors.size(); ++i)
            if (s[i][k] > s[best][k])
                best = i;
        return best;
    };
    std::size_t current = largest(0);
    double from = a.offsetsHz[0];
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t b = largest(k);
        if (b != current) {
            // Halfway on the log axis: a change between 100 Hz and 1000 Hz is put at about 316 Hz.
            const double at = std::sqrt(a.offsetsHz[k - 1] * a.offsetsHz[k]);
            a.dominance.push_back({contributors[current].name, from, at});
            current = b;
            from = at;
        }
    }
    // Closes the last stretch, so the ranges join up from the first offset to the last.
    a.dominance.push_back({contributors[current].name, from, a.offsetsHz[n - 1]});

    // Figures over the band, of each contributor and of the total.
    const double toDeg = 180.0 / std::numbers::pi;
    auto figuresOf = [&](const std::function<double(double)>& density) {
        NoiseFigures fig;
        // For example, an integral of 5e-5 gives 0.01 rad, which is 0.573 degrees, or about 1.59
        // ps of jitter on a 1 GHz carrier.
        const double phiRms = std::sqrt(2.0 * IntegrateDensity(density, band, 0));
        fig.phaseRmsDeg = phiRms * toDeg;
        fig.jitterRmsS = phiRms / (2.0 * std::numbers::pi * a.fOutHz);
        fig.residualFmHz = std::sqrt(2.0 * IntegrateDensity(density, band, 2));
        return fig;
    };
    for (const NoiseContributor& nc : contributors)
        a.contributorFigures.push_back(
            figuresOf([&](double f) { return nc.outputDensity(f, transfer(f)); }));
    a.figures = figuresOf([&](double f) {
        const NoiseTransfer t = transfer(f);
        double sum = 0.0;
        for (const NoiseContributor& nc : contributors)
            sum += nc.outputDensity(f, t);
        return sum;
    });
    // Checked before the figures, so that a bad transfer is reported with its offset and not as a
    // contribution that is not a number.
    if (!bad.empty())
        return fail(bad);
    // Runs one step past the contributors; that extra step checks the total.
    for (std::size_t i = 0; i <= a.contributorFigures.size(); ++i) {
        const NoiseFigures& fig =
            i < a.contributorFigures.size() ? a.contributorFigures[i] : a.figures;
        if (!std::isfinite(fig.phaseRmsDeg) || !std::isfinite(fig.jitterRmsS) ||
            !std::isfinite(fig.residualFmHz))
            return fail("the " +
                        (i < contributors.size() ? contributors[i].name : std::string("total")) +
                        " contribution is not a number over the band");
    }
    a.ok = true;
    return a;
}

}  // namespace pw
