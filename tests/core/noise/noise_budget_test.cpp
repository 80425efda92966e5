// The budget's request: every refusal with the part it names and its reason, the order in which
// several faults come out for the command line and for the window, the sources a passing
// request makes (levels against the closed forms of the source models), the filter's noise
// appended after them, and the curves' CSV against a small case written out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestRecords.h"
#include "core/noise/FilterNoise.h"
#include "core/noise/NoiseBudget.h"
#include "core/noise/NoiseCsv.h"
#include "core/noise/PhaseNoise.h"
#include "core/schematic/Components.h"
#include "core/schematic/FilterNetlist.h"

namespace pw {
namespace {

using test::Config;
using test::DefaultParams;

// The reference has two points a factor of 100 apart, so 100 Hz sits halfway in log frequency, at
// -130 dBc/Hz. The VCO and the detector have one point each and are therefore flat. Because all
// three sources appear here, a request that carries this text and also gives one of them by value
// counts as giving it twice.
constexpr const char* kProfile =
    "offset_hz,source,dbc_hz\n10,ref,-120\n1000,ref,-140\n1,vco,-60\n10,pd,-150\n";

// A request as the command line makes it with only --ref given.
NoiseBudgetRequest RefOnly() {
    // Fields left alone stay "not given", which the request keeps apart from Unread(), a value
    // that was given but is no number.
    NoiseBudgetRequest r;
    r.centreHz = 1e5;
    r.refDbc = NoiseValue::Of(-140.0);
    return r;
}

// One row: a change to the RefOnly() request and the refusal it must cause. The edit is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct RefusedCase {
    const char* name;
    void (*edit)(NoiseBudgetRequest& r);
    NoiseField field;
    NoiseProblem problem;
    const char* why;  // the whole reason, "" where the caller words it alone
};

// Rows with two faults at once pin which check comes first, so the order of the checks in
// MakeNoiseSources is part of what this table tests. The names become test names, so they must be
// unique and made of letters, digits and underscores.
const RefusedCase kRefused[] = {
    {"FRefUnread", [](NoiseBudgetRequest& r) { r.fRefHz = NoiseValue::Unread(); }, NoiseField::FRef,
     NoiseProblem::Unreadable, ""},
    {"FRefZero", [](NoiseBudgetRequest& r) { r.fRefHz = NoiseValue::Of(0.0); }, NoiseField::FRef,
     NoiseProblem::Rule, "the reference frequency must be a positive number of Hz up to 1e+15"},
    {"FromUnread", [](NoiseBudgetRequest& r) { r.fromHz = NoiseValue::Unread(); }, NoiseField::From,
     NoiseProblem::Unreadable, ""},
    {"PointsUnread", [](NoiseBudgetRequest& r) { r.points = NoiseValue::Unread(); },
     NoiseField::Points, NoiseProblem::Unreadable, ""},
    {"PointsFractional", [](NoiseBudgetRequest& r) { r.points = NoiseValue::Of(2.5); },
     NoiseField::Points, NoiseProblem::Rule, "a whole number from 2 to 100000"},
    {"PointsOne", [](NoiseBudgetRequest& r) { r.points = NoiseValue::Of(1.0); }, NoiseField::Points,
     NoiseProblem::Rule, "a whole number from 2 to 100000"},
    {"FromNegative", [](NoiseBudgetRequest& r) { r.fromHz = NoiseValue::Of(-5.0); },
     NoiseField::From, NoiseProblem::Rule,
     "the offsets of the range must be positive numbers of Hz up to 1e+15"},
    {"ToHuge", [](NoiseBudgetRequest& r) { r.toHz = NoiseValue::Of(1e20); }, NoiseField::To,
     NoiseProblem::Rule, "the offsets of the range must be positive numbers of Hz up to 1e+15"},
    {"RangeReversed",
     [](NoiseBudgetRequest& r) {
         // Both ends are valid offsets on their own, so it is their order that refuses them, and
         // the end of the range is the part named.
         r.fromHz = NoiseValue::Of(1e5);
         r.toHz = NoiseValue::Of(10.0);
     },
     NoiseField::To, NoiseProblem::Rule, "the range must end above its start"},
    {"BandToUnread", [](NoiseBudgetRequest& r) { r.bandToHz = NoiseValue::Unread(); },
     NoiseField::BandTo, NoiseProblem::Unreadable, ""},
    {"BandFromZero", [](NoiseBudgetRequest& r) { r.bandFromHz = NoiseValue::Of(0.0); },
     NoiseField::BandFrom, NoiseProblem::Rule,
     "the band's offsets must be positive numbers of Hz up to 1e+15"},
    {"BandBeyondRangeDefault", [](NoiseBudgetRequest& r) { r.bandFromHz = NoiseValue::Of(2e7); },
     NoiseField::BandTo, NoiseProblem::Rule, "the band must end above its start"},
    {"TemperatureUnread", [](NoiseBudgetRequest& r) { r.temperatureK = NoiseValue::Unread(); },
     NoiseField::Temperature, NoiseProblem::Unreadable, ""},
    {"TemperatureZero", [](NoiseBudgetRequest& r) { r.temperatureK = NoiseValue::Of(0.0); },
     NoiseField::Temperature, NoiseProblem::Rule,
     "the temperature must be a positive number of kelvin up to 10000"},
    {"OpAmpNegative", [](NoiseBudgetRequest& r) { r.opAmpNv = NoiseValue::Of(-1.0); },
     NoiseField::OpAmpNoise, NoiseProblem::Rule,
     "the op-amp's noise density must be 0 (none) or a positive number of nV/sqrt(Hz) up to "
     "1e+06"},
    {"OpAmpCornerNegative", [](NoiseBudgetRequest& r) { r.opAmpCornerHz = NoiseValue::Of(-1.0); },
     NoiseField::OpAmpCorner, NoiseProblem::Rule,
     "the op-amp's flicker corner must be 0 (none) or a positive number of Hz up to 1e+15"},
    {"ProfileUnread", [](NoiseBudgetRequest& r) { r.profileGiven = true; }, NoiseField::Profile,
     NoiseProblem::Unreadable, ""},
    {"ProfileEmpty",
     [](NoiseBudgetRequest& r) {
         // Setting the text at all is what separates this row from ProfileUnread, where the flag
         // alone is set and the refusal is Unreadable with no reason.
         r.profileGiven = true;
         r.profileText = "";
     },
     NoiseField::Profile, NoiseProblem::Rule,
     "the file is empty; its first line must be the header offset_hz,source,dbc_hz"},
    {"RefTwice",
     [](NoiseBudgetRequest& r) {
         // RefOnly() already holds a reference level of -140, so adding a profile with ref rows is
         // enough for the clash.
         r.profileGiven = true;
         r.profileText = kProfile;
     },
     NoiseField::Ref, NoiseProblem::GivenTwice, "the reference is given in the profile file too"},
    {"RefTwiceBeforeItIsRead",
     [](NoiseBudgetRequest& r) {
         // The level is unread as well, yet the refusal stays GivenTwice: the clash with the file
         // is looked for before the value is read.
         r.profileGiven = true;
         r.profileText = kProfile;
         r.refDbc = NoiseValue::Unread();
     },
     NoiseField::Ref, NoiseProblem::GivenTwice, "the reference is given in the profile file too"},
    {"RefUnread", [](NoiseBudgetRequest& r) { r.refDbc = NoiseValue::Unread(); }, NoiseField::Ref,
     NoiseProblem::Unreadable, ""},
    {"RefTooHigh", [](NoiseBudgetRequest& r) { r.refDbc = NoiseValue::Of(60.0); }, NoiseField::Ref,
     NoiseProblem::OutOfRange, "the reference level must lie between -250 and 50 dBc/Hz"},
    {"VcoTwice",
     [](NoiseBudgetRequest& r) {
         // The reference level is taken out first, since the profile has ref rows and would clash
         // with it. The corner alone then counts as giving the VCO by value, and the refusal names
         // the VCO's level although no level was set.
         r.refDbc = {};
         r.profileGiven = true;
         r.profileText = kProfile;
         r.vcoCornerHz = NoiseValue::Of(10.0);
     },
     NoiseField::VcoLevel, NoiseProblem::GivenTwice, "the VCO is given in the profile file too"},
    {"VcoWithoutOffset", [](NoiseBudgetRequest& r) { r.vcoLevelDbc = NoiseValue::Of(-100.0); },
     NoiseField::VcoOffset, NoiseProblem::VcoIncomplete,
     "the VCO needs its level and the level's offset together"},
    {"VcoCornerAlone", [](NoiseBudgetRequest& r) { r.vcoCornerHz = NoiseValue::Of(1e3); },
     NoiseField::VcoLevel, NoiseProblem::VcoIncomplete,
     "the VCO needs its level and the level's offset together"},
    {"VcoOffsetUnread",
     [](NoiseBudgetRequest& r) {
         // Offset and corner are both unread, but the offset alone is named. The second field of a
         // refusal is for the level and offset pair, so it must stay empty here.
         r.vcoLevelDbc = NoiseValue::Of(-100.0);
         r.vcoOffsetHz = NoiseValue::Unread();
         r.vcoCornerHz = NoiseValue::Unread();
     },
     NoiseField::VcoOffset, NoiseProblem::Unreadable, ""},
    {"VcoLevelHigh",
     [](NoiseBudgetRequest& r) {
         // Level and offset both break their rules; the level is checked first and is the one
         // reported.
         r.vcoLevelDbc = NoiseValue::Of(60.0);
         r.vcoOffsetHz = NoiseValue::Of(-3.0);
     },
     NoiseField::VcoLevel, NoiseProblem::Rule, "the VCO level must lie between -250 and 50 dBc/Hz"},
    {"VcoOffsetNegative",
     [](NoiseBudgetRequest& r) {
         r.vcoLevelDbc = NoiseValue::Of(-100.0);
         r.vcoOffsetHz = NoiseValue::Of(-3.0);
     },
     NoiseField::VcoOffset, NoiseProblem::Rule,
     "the VCO level's offset must be a positive number of Hz up to 1e+15"},
    {"VcoCornerNegative",
     [](NoiseBudgetRequest& r) {
         // Level and offset are valid here, so the check reaches the corner. Zero would pass as
         // "none"; -1 does not.
         r.vcoLevelDbc = NoiseValue::Of(-100.0);
         r.vcoOffsetHz = NoiseValue::Of(1e5);
         r.vcoCornerHz = NoiseValue::Of(-1.0);
     },
     NoiseField::VcoCorner, NoiseProblem::Rule,
     "the VCO flicker corner must be 0 (none) or a positive number of Hz up to 1e+15"},
    {"VcoFloorHigh",
     [](NoiseBudgetRequest& r) {
         // The floor is optional beside a complete level and offset, but once given it has the
         // same -250 to 50 dBc/Hz limits as the level.
         r.vcoLevelDbc = NoiseValue::Of(-100.0);
         r.vcoOffsetHz = NoiseValue::Of(1e5);
         r.vcoFloorDbc = NoiseValue::Of(70.0);
     },
     NoiseField::VcoFloor, NoiseProblem::Rule, "the VCO floor must lie between -250 and 50 dBc/Hz"},
    {"DetectorTwoWays",
     [](NoiseBudgetRequest& r) {
         // The floor is unread, yet the refusal is about the two ways of giving it: that conflict
         // is found before either value is read.
         r.pdFloorDbc = NoiseValue::Unread();
         r.pdFomDbc = NoiseValue::Of(-200.0);
     },
     NoiseField::PdFloor, NoiseProblem::DetectorTwoWays,
     "the detector floor is given as a floor and as a figure of merit"},
    {"DetectorTwice",
     [](NoiseBudgetRequest& r) {
         // As for the VCO, the reference level is removed so that the clash over the detector is
         // the one fault left. The field named is the figure of merit, the value the caller
         // actually gave.
         r.refDbc = {};
         r.profileGiven = true;
         r.profileText = kProfile;
         r.pdFomDbc = NoiseValue::Of(-200.0);
     },
     NoiseField::PdFom, NoiseProblem::GivenTwice,
     "the detector floor is given in the profile file too"},
    {"PdFloorHigh", [](NoiseBudgetRequest& r) { r.pdFloorDbc = NoiseValue::Of(80.0); },
     NoiseField::PdFloor, NoiseProblem::OutOfRange,
     "the detector floor must lie between -250 and 50 dBc/Hz"},
    {"PdFomUnread", [](NoiseBudgetRequest& r) { r.pdFomDbc = NoiseValue::Unread(); },
     NoiseField::PdFom, NoiseProblem::Unreadable, ""},
    {"PdFomOutOfRange", [](NoiseBudgetRequest& r) { r.pdFomDbc = NoiseValue::Of(-400.0); },
     NoiseField::PdFom, NoiseProblem::Rule,
     "the floor it gives at 100000 Hz, -350 dBc/Hz, lies outside -250 to 50 dBc/Hz"},
    {"PdFomAtTheGivenFRef",
     [](NoiseBudgetRequest& r) {
         // The floor is the figure of merit plus 10 log10 of the reference frequency: -281 + 30 =
         // -251 at 1 kHz, just outside. At the centre of 100 kHz it would be -281 + 50 = -231 and
         // pass, so this row fails if the given frequency is ignored.
         r.fRefHz = NoiseValue::Of(1e3);
         r.pdFomDbc = NoiseValue::Of(-281.0);
     },
     NoiseField::PdFom, NoiseProblem::Rule,
     "the floor it gives at 1000 Hz, -251 dBc/Hz, lies outside -250 to 50 dBc/Hz"},
    {"NoSource", [](NoiseBudgetRequest& r) { r.refDbc = {}; }, NoiseField::Sources,
     NoiseProblem::NoSource, "no noise source is given"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Empty on purpose: the fixture just ties the parameter type to the test.
class RefusedRequest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedRequest, NamesThePartAndTheReason) {
    // Built afresh for each row, so no edit carries over into another case.
    NoiseBudgetRequest r = RefOnly();
    GetParam().edit(r);
    const NoiseSourcesResult made = MakeNoiseSources(r);
    // Fatal, because the refusal checked below has meaning only when no sources were made.
    ASSERT_FALSE(made.sources);
    EXPECT_EQ(made.refusal.field, GetParam().field);
    EXPECT_EQ(made.refusal.problem, GetParam().problem);
    // The whole text is compared, not a part of it, so a change of wording or of number format in
    // a reason must be made in the table too.
    EXPECT_EQ(made.refusal.why, GetParam().why);
    // No row has the VCO's level and offset both unread, the pair that fills this field; that case
    // has its own test below.
    EXPECT_FALSE(made.refusal.alsoUnreadable);
}

// The row's name becomes the test's name, so a failure can be rerun by name instead of by index.
INSTANTIATE_TEST_SUITE_P(NoiseBudget, RefusedRequest, ::testing::ValuesIn(kRefused),
                         [](const auto& i) { return std::string(i.param.name); });

// The edge that passes beside each refused one above.
TEST(NoiseBudget, TheEdgesPass) {
    // All the edge values go into one request, since they do not affect each other. A failure
    // prints the reason, which tells which edge was refused.
    NoiseBudgetRequest r = RefOnly();
    r.points = NoiseValue::Of(100000.0);
    // The upper limit itself is allowed; the refused row uses 60.
    r.refDbc = NoiseValue::Of(50.0);
    r.pdFomDbc = NoiseValue::Of(-299.5);  // -249.5 at 100 kHz
    r.fRefHz = NoiseValue::Of(1e5);
    r.temperatureK = NoiseValue::Of(1e4);
    // Zero means no op-amp noise and must not be taken for a value that breaks the "positive"
    // rule.
    r.opAmpNv = NoiseValue::Of(0.0);
    // With no band end given, the band ends at 1e7 Hz. A start at 9.99e6 Hz lies just below that
    // and passes, where 2e7 in the table is refused.
    r.bandFromHz = NoiseValue::Of(1e7 * 0.999);
    const NoiseSourcesResult made = MakeNoiseSources(r);
    ASSERT_TRUE(made.sources) << made.refusal.why;
    EXPECT_EQ(made.sources->range.points, 100000u);
}

// The VCO's level and offset are read together, so both are named when neither is a number.
TEST(NoiseBudget, UnreadVcoLevelAndOffsetAreNamedTogether) {
    NoiseBudgetRequest r = RefOnly();
    r.vcoLevelDbc = NoiseValue::Unread();
    r.vcoOffsetHz = NoiseValue::Unread();
    // A third unread value, which the refusal must leave out: it has room for one further field,
    // and that goes to the offset.
    r.vcoCornerHz = NoiseValue::Unread();
    const NoiseSourcesResult made = MakeNoiseSources(r);
    ASSERT_FALSE(made.sources);
    EXPECT_EQ(made.refusal.field, NoiseField::VcoLevel);
    EXPECT_EQ(made.refusal.problem, NoiseProblem::Unreadable);
    EXPECT_EQ(made.refusal.alsoUnreadable, NoiseField::VcoOffset);
}

// A request with a fault in each group: the command line reports the range, the band, the
// filter's settings and then the sources; the window the sources, its settings, the range and
// the band. Each fault mended in turn brings out the next.
TEST(NoiseBudget, FaultsComeOutInTheCallersOrder) {
    // The expected fields in the order they are reported. The two lists hold the same four fields,
    // so a difference can come only from the check order.
    struct Order {
        NoiseCheckOrder order;
        std::vector<NoiseField> faults;
    };
    const Order orders[] = {
        {NoiseCheckOrder::GridFirst,
         {NoiseField::To, NoiseField::BandTo, NoiseField::Temperature, NoiseField::Ref}},
        {NoiseCheckOrder::SourcesFirst,
         {NoiseField::Ref, NoiseField::Temperature, NoiseField::To, NoiseField::BandTo}},
    };
    for (const Order& o : orders) {
        // Four faults are planted: a level above 50, a temperature of zero, and a range and a band
        // that both run from 1e3 down to 1e2 Hz.
        NoiseBudgetRequest r = RefOnly();
        r.order = o.order;
        r.refDbc = NoiseValue::Of(60.0);
        r.temperatureK = NoiseValue::Of(0.0);
        r.fromHz = NoiseValue::Of(1e3);
        r.toHz = NoiseValue::Of(1e2);
        r.bandFromHz = NoiseValue::Of(1e3);
        r.bandToHz = NoiseValue::Of(1e2);
        std::vector<NoiseField> seen;
        // Each round makes the request again after one repair and ends once it passes. The cap of
        // five is one more than the planted faults: if a repair has no effect, the list grows too
        // long and the comparison fails instead of the loop running forever.
        for (NoiseSourcesResult made = MakeNoiseSources(r); !made.sources && seen.size() < 5;
             made = MakeNoiseSources(r)) {
            seen.push_back(made.refusal.field);
            switch (made.refusal.field) {
                case NoiseField::Ref:
                    r.refDbc = NoiseValue::Of(-140.0);
                    break;
                case NoiseField::Temperature:
                    r.temperatureK = NoiseValue::Of(300.0);
                    break;
                case NoiseField::To:
                    // The new end must lie above the range's start of 1e3 Hz, or the same refusal
                    // would come back.
                    r.toHz = NoiseValue::Of(1e6);
                    break;
                // Meant for the band's end. An unexpected field lands here too, is already
                // recorded in the list and so fails the comparison.
                default:
                    r.bandToHz = NoiseValue::Of(1e5);
                    break;
            }
        }
        EXPECT_EQ(seen, o.faults) << static_cast<int>(o.order);
    }
}

// A source's level at the detector input (or the free-running VCO's) is its contributor's
// output density through unit transfers.
double LevelOf(const NoiseContributor& c, double f) {
    // With every factor at 1 the loop neither scales nor shapes the source, so the density that
    // comes out is the density that went in.
    NoiseTransfer unit;
    unit.n = 1.0;
    unit.closedMag2 = 1.0;
    unit.errorMag2 = 1.0;
    unit.ok = true;
    // Densities are powers per Hz, hence 10 and not 20 times the logarithm.
    return 10.0 * std::log10(c.outputDensity(f, unit));
}

TEST(NoiseBudget, SourcesAreMadeInOrderFromTheValues) {
    NoiseBudgetRequest r = RefOnly();
    r.vcoLevelDbc = NoiseValue::Of(-100.0);
    r.vcoOffsetHz = NoiseValue::Of(1e4);
    r.vcoCornerHz = NoiseValue::Of(1e3);
    r.vcoFloorDbc = NoiseValue::Of(-160.0);
    // Together with the 1 MHz reference below this gives a floor of -210 + 60 = -150 dBc/Hz.
    r.pdFomDbc = NoiseValue::Of(-210.0);
    r.fRefHz = NoiseValue::Of(1e6);
    const NoiseSourcesResult made = MakeNoiseSources(r);
    ASSERT_TRUE(made.sources) << made.refusal.why;
    const NoiseSources& s = *made.sources;
    // Fatal, since the lines below index the three entries.
    ASSERT_EQ(s.contributors.size(), 3u);
    EXPECT_EQ(s.contributors[0].name, "ref");
    EXPECT_EQ(s.contributors[1].name, "vco");
    EXPECT_EQ(s.contributors[2].name, "pd");
    EXPECT_EQ(s.fRefHz, 1e6);
    // The offsets pick out the parts of the VCO curve. At 3 Hz flicker dominates, at 1e3 Hz it
    // equals the white part, and at 1e4 Hz the level is -99.6 and not -100, because flicker adds a
    // tenth. At 1e7 Hz the sloping part has fallen to 1e-16, equal to the floor, which gives about
    // -157.
    for (const double f : {3.0, 1e3, 1e4, 1e7}) {
        EXPECT_NEAR(LevelOf(s.contributors[0], f), -140.0, 1e-12) << f;
        // S1 (f1/f)^2 (1 + fc/f) + Sfloor.
        const double vco =
            std::pow(10.0, -10.0) * (1e4 / f) * (1e4 / f) * (1.0 + 1e3 / f) + std::pow(10.0, -16.0);
        EXPECT_NEAR(LevelOf(s.contributors[1], f), 10.0 * std::log10(vco), 1e-9) << f;
        EXPECT_NEAR(LevelOf(s.contributors[2], f), -210.0 + 60.0, 1e-12) << f;
    }
}

TEST(NoiseBudget, ProfileSourcesAndTheDefaults) {
    // Starts from an empty request and not from RefOnly(), whose reference level would clash with
    // the profile's.
    NoiseBudgetRequest r;
    r.centreHz = 2e5;
    r.profileGiven = true;
    r.profileText = kProfile;
    const NoiseSourcesResult made = MakeNoiseSources(r);
    ASSERT_TRUE(made.sources) << made.refusal.why;
    const NoiseSources& s = *made.sources;
    ASSERT_EQ(s.contributors.size(), 3u);
    // 100 Hz is halfway in log frequency between the points at 10 and 1000 Hz, so the level is
    // midway between -120 and -140.
    EXPECT_NEAR(LevelOf(s.contributors[0], 100.0), -130.0, 1e-9);
    EXPECT_NEAR(LevelOf(s.contributors[1], 100.0), -60.0, 1e-9);
    EXPECT_NEAR(LevelOf(s.contributors[2], 1e6), -150.0, 1e-9);
    // No reference frequency was given, so the centre is taken.
    EXPECT_EQ(s.fRefHz, 2e5);
    EXPECT_EQ(s.range.fromHz, 10.0);
    EXPECT_EQ(s.range.toHz, 1e7);
    EXPECT_EQ(s.range.points, 121u);
    // The band was not given either and covers the same offsets as the range.
    EXPECT_EQ(s.band.fromHz, 10.0);
    EXPECT_EQ(s.band.toHz, 1e7);
    EXPECT_EQ(s.filter.temperatureK, kFilterNoiseDefaultKelvin);
    EXPECT_EQ(s.filter.opAmpNv, kFilterNoiseDefaultOpAmpNv);
    EXPECT_EQ(s.filter.opAmpCornerHz, 0.0);
}

// The active PI filter's resistors and its op-amp join after the sources; with the op-amp's
// noise left out it is still reported as drawn.
TEST(NoiseBudget, TheFiltersNoiseFollowsTheSources) {
    // The values give time constants of 5.6e3 * 47e-9 = 2.63e-4 s and 39e3 * 47e-9 = 1.83e-3 s.
    BuiltParts parts;
    parts.R1 = 5.6e3;
    parts.R2 = 39e3;
    parts.C1 = 47e-9;
    const LoopConfig c = Config(2, LoopFilterType::ActivePI);
    const auto net = BuildFilterNetlist(c, parts);
    ASSERT_TRUE(net);
    LoopModel m;
    m.K0 = 1e4f;
    m.KdEff = 1.0f;
    // The model's time constants come from the same parts as the netlist. FilterNoiseContributors
    // takes both, so they have to describe one and the same filter.
    m.filter.Tau1 = static_cast<float>(parts.R1 * parts.C1);
    m.filter.Tau2 = static_cast<float>(parts.R2 * parts.C1);
    NoiseBudgetRequest r = RefOnly();
    r.points = NoiseValue::Of(11.0);
    const NoiseSources s = *MakeNoiseSources(r).sources;

    const NoiseBudget with = AnalyseNoiseBudget(m, c, PoleChoice::Real, s, &*net);
    ASSERT_TRUE(with.analysis.ok) << with.analysis.error;
    EXPECT_TRUE(with.filterIncluded);
    EXPECT_TRUE(with.filterHasOpAmp);
    std::vector<std::string> names;
    for (const NoiseCurve& curve : with.analysis.contributors)
        names.push_back(curve.name);
    // The capacitor adds no curve; the resistors and the op-amp come after the request's own
    // source.
    EXPECT_EQ(names, (std::vector<std::string>{"ref", "R1", "R2", "Opamp"}));
    // The expected result is put together by hand: the same sources, the filter's contributors
    // behind them, and the same range and band.
    std::vector<NoiseContributor> all = s.contributors;
    for (const NoiseContributor& own : FilterNoiseContributors(*net, m, s.filter))
        all.push_back(own);
    // 1e5 is the centre set by RefOnly(), which serves as the reference frequency here. The totals
    // are compared exactly, so the order of the contributors matters: a sum of doubles can change
    // with it.
    const NoiseAnalysis want = AnalysePhaseNoise(m, c, PoleChoice::Real, 1e5, all, s.range, s.band);
    EXPECT_EQ(with.analysis.total.dbcHz, want.total.dbcHz);

    NoiseSources quiet = s;
    // Zero drops the op-amp's curve and leaves ref, R1 and R2, while the flag still tells that the
    // filter contains an op-amp.
    quiet.filter.opAmpNv = 0.0;
    const NoiseBudget without = AnalyseNoiseBudget(m, c, PoleChoice::Real, quiet, &*net);
    EXPECT_EQ(without.analysis.contributors.size(), 3u);
    EXPECT_TRUE(without.filterHasOpAmp);

    // A null netlist is a valid call: the analysis then holds the sources alone, and both filter
    // flags are false.
    const NoiseBudget none = AnalyseNoiseBudget(m, c, PoleChoice::Real, s, nullptr);
    EXPECT_FALSE(none.filterIncluded);
    EXPECT_FALSE(none.filterHasOpAmp);
    EXPECT_EQ(none.analysis.contributors.size(), 1u);
}

TEST(NoiseBudget, FilterFromCapacitorsIsBuiltFromE24PartsOrSaysWhyNot) {
    const PLLParams p = DefaultParams();
    const LoopConfig c = Config(2, LoopFilterType::PassiveLL);
    std::string why;
    const auto net = FilterNoiseNetlistFromCapacitors(p, c, PoleChoice::Real, 10e-9f, 0.0f, why);
    ASSERT_TRUE(net) << why;
    EXPECT_FALSE(HasOpAmp(*net));
    for (const NetElement& e : net->elements) {
        if (e.name == "C1") {
            // The capacitor asked for is kept as it is. It passes through a float, which near 1e-8
            // is off by up to about 4.4e-16, hence the tolerance.
            EXPECT_NEAR(e.value, 10e-9, 1e-15);
        }
        if (e.kind == NetElementKind::Resistor) {
            // A value already in the series rounds to itself, so this checks membership without a
            // table. The comparison is in float because RoundE24 works in float.
            EXPECT_EQ(RoundE24(static_cast<float>(e.value)), static_cast<float>(e.value)) << e.name;
        }
    }
    // At order 3 the tiny C1 asks for a C2 below every part.
    EXPECT_FALSE(FilterNoiseNetlistFromCapacitors(p, Config(3, LoopFilterType::PassiveLL),
                                                  PoleChoice::Real, 1e-30f, 0.0f, why));
    EXPECT_NE(why.find("no part can be chosen"), std::string::npos) << why;
    EXPECT_FALSE(FilterNoiseNetlistFromCapacitors(p, Config(1, LoopFilterType::PassiveLL),
                                                  PoleChoice::Real, 10e-9f, 0.0f, why));
    // The same string still held the previous reason, so an exact match also shows that a new
    // reason replaces the old one and is not appended.
    EXPECT_EQ(why, "the filter cannot be built");
}

// Two offsets, a contributor the loop blocks at one of them (its level -inf, an empty field),
// numbers in %g.
TEST(NoiseCsv, WritesTheHeaderAndOneRowPerOffset) {
    // The level in dB of a density of zero.
    const double blocked = -std::numeric_limits<double>::infinity();
    NoiseAnalysis a;
    a.offsetsHz = {10.0, 1e7};
    a.contributors = {{"ref", {-120.5, blocked}}, {"R1", {-150.0, -160.123456789}}};
    // The total is written as the analysis holds it. Adding up the two sources at 10 Hz would give
    // about -120.495, so a writer that summed for itself would not print -120.49.
    a.total = {"total", {-120.49, -160.123456789}};
    std::ostringstream out;
    WriteNoiseCsv(out, a);
    // Six significant digits turn -160.123456789 into -160.123 and 1e7 into 1e+07. The blocked
    // level leaves nothing between its commas, so the number of columns stays the same in each
    // row.
    EXPECT_EQ(out.str(),
              "offset_hz,ref,R1,total\n"
              "10,-120.5,-150,-120.49\n"
              "1e+07,,-160.123,-160.123\n");
}

}  // namespace
}  // namespace pw
