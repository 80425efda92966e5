#include "core/sim/RunPreparation.h"

#include <gtest/gtest.h>

#include <string>

#include "SimTestSupport.h"
#include "core/design/LoopFlags.h"

namespace pw {
namespace {

using test::DefaultParams;

// The defaults as a first-order LPLL (K0 Kd = 130000: f3db just below 20690 Hz) or another
// configuration by its `set` words.
PLLParams Record(std::initializer_list<std::pair<const char*, const char*>> flags = {
                     {"category", "LPLL"}, {"order", "1"}}) {
    PLLParams p = DefaultParams();
    for (const auto& [key, value] : flags) {
        EXPECT_FALSE(SetFlagGroup(p, key, value)) << key << "=" << value;
    }
    return p;
}

// Nothing asked: the panel as it opens, with the centre frequency of the configuration, the
// stored stimulus, no noise, the filter, and the time proposed from the loop and read.
TEST(PrepareRun, NothingAskedIsThePanelAsItOpensWithTheProposedTime) {
    PLLParams stored = Record();
    SetSlotText(stored, SlotLDPLLf0, "12345");
    stored.SimulT = 9.0f;
    const PreparedRun run = PrepareRun(stored, RunRequest{});
    ASSERT_TRUE(run.Ready());
    EXPECT_STREQ(run.params.ParamTexts[SlotSimulf0], "12345");
    EXPECT_FLOAT_EQ(run.params.Simulf0, 12345.0f);  // read, not only copied
    ASSERT_TRUE(run.proposal && run.proposal->ok);
    EXPECT_FALSE(run.time);
    EXPECT_EQ(run.timeText, "0.000194000");
    EXPECT_STREQ(run.params.ParamTexts[SlotSimulT], "0.000194000");
    EXPECT_FLOAT_EQ(run.params.SimulT, 0.000194f);
    EXPECT_FALSE(run.options.addNoise);
    EXPECT_TRUE(run.options.filter);
    EXPECT_EQ(run.config.order, 1);
    EXPECT_EQ(run.seedState, NoiseGenerator::kFirstState);
    // The stored record is a copy's source only.
    EXPECT_FLOAT_EQ(stored.SimulT, 9.0f);
}

TEST(PrepareRun, TheStimulusIsTheStoredOneUnlessOneIsAskedFor) {
    struct Case {
        bool storedPhi;  // the record's stimulus switch
        bool fStep, phiStep;
        bool phi;  // the run's
    };
    const Case cases[] = {
        {false, false, false, false}, {false, false, true, true}, {true, false, false, true},
        {true, true, false, false},   {true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedPhi) + std::to_string(c.fStep) +
                     std::to_string(c.phiStep));
        PLLParams stored = Record();
        ASSERT_FALSE(SetFlagGroup(stored, "stimulus", c.storedPhi ? "phi-step" : "f-step"));
        RunRequest request;
        request.fStep = c.fStep;
        request.phiStep = c.phiStep;
        EXPECT_EQ(PrepareRun(stored, request).options.phiStep, c.phi);
    }
}

TEST(PrepareRun, TheSwitchesTheLockBandAndTheSeedAreCarried) {
    RunRequest request;
    request.noise = true;
    request.noFilter = true;
    request.lockBand = 4.5;
    request.seedState = 77;
    const PreparedRun run = PrepareRun(Record(), request);
    ASSERT_TRUE(run.Ready());
    EXPECT_TRUE(run.options.addNoise);
    EXPECT_FALSE(run.options.filter);
    EXPECT_DOUBLE_EQ(run.options.lockBand, 4.5);
    EXPECT_EQ(run.seedState, 77u);

    // The ADPLL records every period: never the filter, and nSamp is not read but 1.
    const PreparedRun adpll = PrepareRun(Record({{"category", "ADPLL"}}), RunRequest{});
    ASSERT_TRUE(adpll.Ready()) << SimulReadFailureText(adpll.params, adpll.stop->read);
    EXPECT_FALSE(adpll.options.filter);
    EXPECT_EQ(adpll.params.SimulnSamp, 1u);
    EXPECT_STREQ(adpll.params.ParamTexts[SlotSimulf0], adpll.params.ParamTexts[SlotADPLLf0]);
}

// A typed T replaces the proposal, shortened to fit when it must; a typed text for T (a sweep
// over T) too; the texts are stored after the typed T and win.
TEST(PrepareRun, ATypedTimeOrATextForTReplacesTheProposal) {
    RunRequest typed;
    typed.time = "0.00000000015";
    const PreparedRun shortened = PrepareRun(Record(), typed);
    ASSERT_TRUE(shortened.Ready());
    EXPECT_FALSE(shortened.proposal);
    ASSERT_TRUE(shortened.time);
    EXPECT_EQ(shortened.time->outcome, EntryTextFit::Shortened);
    EXPECT_EQ(shortened.timeText, "1.5e-10");
    EXPECT_FLOAT_EQ(shortened.params.SimulT, 1.5e-10f);

    RunRequest axis;
    axis.texts = {{SlotSimuldf, "250"}, {SlotSimulT, "0.003"}};
    const PreparedRun swept = PrepareRun(Record(), axis);
    ASSERT_TRUE(swept.Ready());
    EXPECT_FALSE(swept.proposal);
    EXPECT_FLOAT_EQ(swept.params.SimulT, 0.003f);
    EXPECT_FLOAT_EQ(swept.params.Simuldf, 250.0f);

    axis.time = "0.001";
    EXPECT_FLOAT_EQ(PrepareRun(Record(), axis).params.SimulT, 0.003f);
}

// What stops the preparation: the typed T or a text that does not fit its slot, or an entry
// that does not read, with the text of the reading's failure.
TEST(PrepareRun, StopsAtTheFirstTextThatDoesNotFitOrRead) {
    RunRequest longTime;
    longTime.time = "0.000000000000000000012345678912";
    const PreparedRun t = PrepareRun(Record(), longTime);
    ASSERT_TRUE(t.stop);
    EXPECT_EQ(t.stop->kind, RunPrepStop::Time);
    EXPECT_EQ(t.stop->fit.outcome, EntryTextFit::TooLong);
    EXPECT_EQ(t.stop->fit.text, "12345679e-27");

    RunRequest texts;
    texts.texts = {{SlotSimuldf, "10"}, {SlotSimulSNR, "123456789012abc"}, {SlotSimuldf, "x"}};
    const PreparedRun x = PrepareRun(Record(), texts);
    ASSERT_TRUE(x.stop);
    EXPECT_EQ(x.stop->kind, RunPrepStop::Text);
    EXPECT_EQ(x.stop->text, 1u);
    EXPECT_EQ(x.stop->fit.outcome, EntryTextFit::NotANumber);

    RunRequest unread;
    unread.texts = {{SlotSimuldphi, "abc"}};
    const PreparedRun r = PrepareRun(Record(), unread);
    ASSERT_TRUE(r.stop);
    EXPECT_EQ(r.stop->kind, RunPrepStop::Read);
    EXPECT_EQ(SimulReadFailureText(r.params, r.stop->read),
              "Format error: Invalid floating format in dphi (deg) (\"abc\")");

    // A T the loop cannot propose keeps the stored one, and the run goes on.
    PLLParams slow = Record();
    slow.Kd = 0.0f;
    SetSlotText(slow, SlotKd, "0");
    const PreparedRun kept = PrepareRun(slow, RunRequest{});
    ASSERT_TRUE(kept.proposal);
    EXPECT_FALSE(kept.proposal->ok);
    EXPECT_EQ(kept.timeText, slow.ParamTexts[SlotSimulT]);
}

}  // namespace
}  // namespace pw
