#pragma once

// The Sweep window over a DPLL record with the defaults, scripted dialogs and a 1024 x 768
// screen, made as the main window makes it: the record it copies at Run is the fixture's.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "../TestHelpers.h"
#include "core/batch/BatchRunner.h"
#include "core/batch/SweepPlan.h"
#include "core/design/LoopFlags.h"
#include "core/params/ParamFile.h"
#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "platform/Printer.h"
#include "platform/Screen.h"
#include "ui/common/AppServices.h"
#include "ui/sweep/SweepWindow.h"

namespace pw::test {

class SweepWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        LoadParams(params, false, {});
        ASSERT_FALSE(SetFlagGroup(params, "category", "DPLL"));
        ASSERT_FALSE(SetFlagGroup(params, "detector", "PFD"));
        services = std::make_unique<AppServices>(AppServices{params, dialogs, help, screen, printer,
                                                             nullptr, nullptr, nullptr,
                                                             MainWindowMetrics{0, 744, 724, 29}});
        window = std::make_unique<SweepWindow>(*services, [this] { return params; });
    }
    void TearDown() override { window.reset(); }

    // The first key's entries.
    void Key1(const char* key, const char* from, const char* to, const char* count,
              bool log = false) {
        window->key1List->setCurrentText(QString::fromLatin1(key));
        SetEdit(window.get(), "key1FromEdit", from);
        SetEdit(window.get(), "key1ToEdit", to);
        SetEdit(window.get(), "key1CountEdit", count);
        window->key1LogCheck->setChecked(log);
    }
    void Key2(const char* key, const char* from, const char* to, const char* count) {
        window->key2Check->setChecked(true);
        window->key2List->setCurrentText(QString::fromLatin1(key));
        SetEdit(window.get(), "key2FromEdit", from);
        SetEdit(window.get(), "key2ToEdit", to);
        SetEdit(window.get(), "key2CountEdit", count);
    }
    void Measure(const char* name) {
        window->measureList->setCurrentText(QString::fromLatin1(name));
    }
    // Run, to the end.
    void RunToEnd() {
        Click(window.get(), "runButton");
        window->WaitForEnd();
    }

    // The plan as `sweep` would make it from the same texts, built here without the window.
    SweepPlan CorePlan(const std::vector<std::string>& axes, const char* measure, std::size_t runs,
                       std::uint64_t seed, bool noise) const {
        SweepPlan plan;
        plan.base = params;
        for (const std::string& a : axes) {
            const GridAxisParse g = ParseGridAxis(a);
            EXPECT_TRUE(g.axis.has_value()) << g.error;
            if (g.axis) {
                plan.AddAxis(*g.axis);
            }
        }
        plan.measures = ParseBatchMeasures(measure).measures;
        plan.runs = runs;
        plan.seed = seed;
        plan.noise = noise;
        return plan;
    }
    // Every run of the plan through the batch runner, in order.
    static std::vector<BatchResult> CoreRows(const SweepPlan& plan) {
        std::vector<std::size_t> indices(static_cast<std::size_t>(plan.TotalRuns()));
        for (std::size_t i = 0; i < indices.size(); ++i) {
            indices[i] = i;
        }
        std::vector<BatchResult> rows;
        RunBatch(
            indices, [&](std::size_t i) { return MakeSweepRun(plan, i); },
            [&](const BatchResult& r) { rows.push_back(r); });
        return rows;
    }
    static std::string CsvOf(const SweepPlan& plan, const std::vector<BatchResult>& rows) {
        std::string text = SweepCsvHeader(plan);
        for (const BatchResult& r : rows) {
            text += SweepCsvRow(plan, r);
        }
        return text;
    }

    ScriptedDialogs dialogs;
    Screen screen;
    Help help{dialogs};
    Printer printer;
    PLLParams params = ZeroParams();
    std::unique_ptr<AppServices> services;
    std::unique_ptr<SweepWindow> window;
};

}  // namespace pw::test
