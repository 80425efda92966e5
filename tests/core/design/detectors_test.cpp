// Each detector's row, seen through the paths that use it: the command line's names and flags,
// the description, the configuration memo, the run's detector model and protocol line, the gain and
// the damping rule.

#include "core/design/Detectors.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "DesignTestSupport.h"
#include "core/design/ADPLLDesign.h"
#include "core/design/DesignSummary.h"
#include "core/design/FilterDesign.h"
#include "core/design/LoopFlags.h"
#include "core/design/LoopModel.h"
#include "core/sim/Protocol.h"
#include "core/sim/SimulSetup.h"

namespace pw {
namespace {

using std::numbers::pi;
using test::DefaultParams;

struct DetectorCase {
    const char* category;  // `set category=`
    const char* key;       // `set KEY=value` of the detector; nullptr for the LPLL
    const char* value;
    LoopConfig expected;  // category and detector after the two settings
    const char* description;
    const char* summaryLine;
    const char* protocolLine;
    PDModel model;
    int piMultiple;  // the gain divides by this multiple of pi; 0: Kd as entered
    bool dampsLikePI;
};

LoopConfig Expected(LoopCategory category, DPLLDetector d = DPLLDetector::Exor,
                    ADPLLDetector a = ADPLLDetector::Exor) {
    LoopConfig c;
    c.category = category;
    c.detector = d;
    c.adpllDetector = a;
    return c;
}

const DetectorCase kCases[] = {
    {"LPLL", nullptr, nullptr, Expected(LoopCategory::LPLL),
     "LPLL with multiplier phase detector, order 2, passive lead-lag filter, VCO",
     "PD type: Multiplier", "PD = Multiplier\r\n", PDModel::Multiplier, 0, false},
    {"DPLL", "detector", "EXOR", Expected(LoopCategory::DPLL, DPLLDetector::Exor),
     "DPLL with EXOR phase detector, order 2, passive lead-lag filter, VCO", "PD type: Exor",
     "PD = EXOR\r\n", PDModel::Exor, 1, false},
    {"DPLL", "detector", "JK", Expected(LoopCategory::DPLL, DPLLDetector::JK),
     "DPLL with JK-flipflop phase detector, order 2, passive lead-lag filter, VCO",
     "PD type: JK-Flipflop", "PD = JK-Flipflop\r\n", PDModel::JK, 2, false},
    {"DPLL", "detector", "PFD", Expected(LoopCategory::DPLL, DPLLDetector::PFD),
     "DPLL with phase-frequency detector, order 2, passive lead-lag filter, VCO", "PD type: PFD",
     "PD = Phase-Frequency Detector\r\n", PDModel::PFD, 4, true},
    {"ADPLL", "adpll-detector", "EXOR",
     Expected(LoopCategory::ADPLL, DPLLDetector::Exor, ADPLLDetector::Exor),
     "ADPLL with EXOR phase detector, K counter and ID counter", "PD type: Exor", "PD = EXOR\r\n",
     PDModel::Exor, 1, false},
    {"ADPLL", "adpll-detector", "JK",
     Expected(LoopCategory::ADPLL, DPLLDetector::Exor, ADPLLDetector::JK),
     "ADPLL with JK-flipflop phase detector, K counter and ID counter", "PD type: JK-Flipflop",
     "PD = JK-Flipflop\r\n", PDModel::JK, 2, false},
};

// The record after `set category=... KEY=value`, starting from the defaults, with the other
// group of detectors moved off its first choice so that a row reading the wrong flag shows.
PLLParams RecordAfterSet(const DetectorCase& t) {
    PLLParams p = DefaultParams();
    const bool adpllKey = t.key != nullptr && std::string(t.key) == "adpll-detector";
    EXPECT_FALSE(SetFlagGroup(p, adpllKey ? "detector" : "adpll-detector", "JK"));
    EXPECT_FALSE(SetFlagGroup(p, "category", t.category));
    if (t.key != nullptr) {
        EXPECT_FALSE(SetFlagGroup(p, t.key, t.value));
    }
    return p;
}

TEST(Detectors, SetNamesChooseTheDetectorAndItsTextsFollow) {
    for (const DetectorCase& t : kCases) {
        SCOPED_TRACE(std::string(t.category) + " " + (t.value ? t.value : "multiplier"));
        const PLLParams p = RecordAfterSet(t);
        const LoopConfig c = LoopConfigFromFlags(p);
        EXPECT_EQ(c.category, t.expected.category);
        if (t.expected.category == LoopCategory::DPLL) {
            EXPECT_EQ(c.detector, t.expected.detector);
        }
        if (t.expected.category == LoopCategory::ADPLL) {
            EXPECT_EQ(c.adpllDetector, t.expected.adpllDetector);
        }

        EXPECT_EQ(DescribeConfiguration(p), t.description);

        const std::string memo = ConfigSummaryText(p, c);
        const std::size_t second = memo.find("\r\n") + 2;
        EXPECT_EQ(memo.substr(second, memo.find("\r\n", second) - second), t.summaryLine);

        const SimulTypes types = SimulTypesFromConfig(c);
        EXPECT_EQ(types.pd, t.model);
        const auto lines = ProtocolLines(p, types, true, false, ProtocolDateTime{});
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[2], t.protocolLine);
    }
}

TEST(Detectors, GainDividesTheOutputSpanByTheDetectorsMultipleOfPi) {
    for (const DetectorCase& t : kCases) {
        SCOPED_TRACE(std::string(t.category) + " " + (t.value ? t.value : "multiplier"));
        PLLParams p = RecordAfterSet(t);
        p.Kd = 0.75f;
        // The detector's own levels set its gain; the filter's limits do not.
        p.PDSatP = 5.0f;
        p.PDSatN = -3.0f;
        p.LFSatP = 4.0f;
        p.LFSatN = 1.0f;
        const LoopConfig c = LoopConfigFromFlags(p);
        switch (t.expected.category) {
            case LoopCategory::LPLL:
                EXPECT_EQ(EffectiveKd(p, c), 0.75f);
                break;
            case LoopCategory::DPLL:
                EXPECT_FLOAT_EQ(EffectiveKd(p, c), static_cast<float>(8.0 / (t.piMultiple * pi)));
                break;
            case LoopCategory::ADPLL: {
                // f3db = M*f0 / (K*N*d): 64 * 100 kHz / (8 * 16 * d).
                p.M = 64;
                p.K = 8;
                p.ADPLLN = 16;
                LoopModel m = LoadLoopModel(p, c);
                const ADPLLFrequencyResult r = CalcADPLLFrequencyParams(m, p, c);
                EXPECT_FLOAT_EQ(r.f3db, static_cast<float>(64.0 * p.ADPLLf0 /
                                                           (8.0 * 16.0 * t.piMultiple * pi)));
                break;
            }
        }
    }
}

TEST(Detectors, OnlyThePfdDampsLikeTheActivePIFilterWithAPassiveFilter) {
    for (const DetectorCase& t : kCases) {
        SCOPED_TRACE(std::string(t.category) + " " + (t.value ? t.value : "multiplier"));
        const LoopConfig c = LoopConfigFromFlags(RecordAfterSet(t));
        ASSERT_EQ(c.filter, LoopFilterType::PassiveLL);
        ASSERT_EQ(c.order, 2);
        LoopModel m;
        m.wn = 1000.0f;
        m.filter.Tau2 = 1e-3f;
        m.filter.Ka = 1.0f;
        m.K0 = 1000.0f;
        m.KdEff = 1.0f;
        m.NEff = 1;
        // wn*Tau2/2 = 0.5 for the integrating rule, (wn/2)*(Tau2 + N/(K0*Kd*Ka)) = 1 otherwise.
        EXPECT_FLOAT_EQ(CalcDampingFactor(m, c), t.dampsLikePI ? 0.5f : 1.0f);
    }
}

TEST(Detectors, RowsSharingAModelNameItAlikeAndEveryModelHasItsRow) {
    for (const DetectorRow& a : DetectorRows()) {
        for (const DetectorRow& b : DetectorRows()) {
            if (a.simulModel == b.simulModel) {
                EXPECT_STREQ(a.protocolLine, b.protocolLine) << a.protocolLine;
            }
        }
        EXPECT_STREQ(DetectorOfModel(a.simulModel).protocolLine, a.protocolLine);
    }
    // Every model is some row's, and the lookup finds that row rather than its fallback.
    for (PDModel m : {PDModel::Multiplier, PDModel::Exor, PDModel::JK, PDModel::PFD}) {
        EXPECT_EQ(DetectorOfModel(m).simulModel, m);
    }
}

TEST(Detectors, EachCategoryHasItsRowsInTheOrderOfItsEnum) {
    struct Case {
        LoopCategory category;
        std::size_t count;
    };
    for (const Case& c :
         {Case{LoopCategory::LPLL, 1}, Case{LoopCategory::DPLL, 3}, Case{LoopCategory::ADPLL, 2}}) {
        const auto rows = DetectorRows(c.category);
        ASSERT_EQ(rows.size(), c.count);
        for (const DetectorRow& d : rows) {
            EXPECT_EQ(d.category, c.category);
        }
    }
    EXPECT_EQ(DetectorRows().size(), 6u);
    EXPECT_STREQ(DetectorOf(DPLLDetector::Exor).setName, "EXOR");
    EXPECT_STREQ(DetectorOf(DPLLDetector::JK).setName, "JK");
    EXPECT_STREQ(DetectorOf(DPLLDetector::PFD).setName, "PFD");
    EXPECT_STREQ(DetectorOf(ADPLLDetector::Exor).setName, "EXOR");
    EXPECT_STREQ(DetectorOf(ADPLLDetector::JK).setName, "JK");
    EXPECT_EQ(DetectorOf(ADPLLDetector::JK).category, LoopCategory::ADPLL);
    EXPECT_EQ(FlagGroupChoices("detector"), "EXOR|JK|PFD");
    EXPECT_EQ(FlagGroupChoices("adpll-detector"), "EXOR|JK");
    EXPECT_EQ(FlagGroupChoices("Kd"), "");
}

}  // namespace
}  // namespace pw
