#pragma once

// The main window with its simulation panel on a 1024 x 768 screen, scripted dialogs and a
// scratch PARAMS.TXT; helpers to pick the loop configuration and to run the panel.

#include <gtest/gtest.h>

#include <ostream>

#include <QLineEdit>
#include <QRadioButton>

#include "../TestHelpers.h"
#include "../app/MainWindowFixture.h"
#include "paint/SignalDisplay.h"
#include "ui/config/ConfigDialog.h"
#include "ui/sim/SimulationPanel.h"

namespace pw::test {

enum class Loop { LPLL, DPLLExor, DPLLJK, DPLLPFD, ADPLLExor, ADPLLJK };

// A loop as a table case prints as its name (and names the case).
inline void PrintTo(Loop loop, std::ostream* os) {
    static const char* const kNames[] = {"LPLL",    "DPLLExor",  "DPLLJK",
                                         "DPLLPFD", "ADPLLExor", "ADPLLJK"};
    *os << kNames[static_cast<int>(loop)];
}

class SimulFixture : public MainWindowFixture {
  protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        panel = window->findChild<SimulationPanel*>(QStringLiteral("SimulPanel"));
        ASSERT_NE(panel, nullptr);
    }

    // Checks the configuration dialog's radio buttons, which are what the panel reads.
    void Configure(Loop loop) {
        ConfigDialog* c = window->Config();
        switch (loop) {
            case Loop::LPLL:
                c->rbConfigLPLL->setChecked(true);
                break;
            case Loop::DPLLExor:
            case Loop::DPLLJK:
            case Loop::DPLLPFD:
                c->rbConfigDPLL->setChecked(true);
                (loop == Loop::DPLLExor ? c->rbConfigDPLLExor
                 : loop == Loop::DPLLJK ? c->rbConfigDPLLJK
                                        : c->rbConfigDPLLPFD)
                    ->setChecked(true);
                break;
            case Loop::ADPLLExor:
            case Loop::ADPLLJK:
                c->rbConfigADPLL->setChecked(true);
                (loop == Loop::ADPLLExor ? c->rbConfigADPLLExor : c->rbConfigADPLLJK)
                    ->setChecked(true);
                break;
        }
    }

    // "Run Simulation": shows and prepares the panel.
    void Open() { window->RunSimulation1Click(); }

    void Set(const char* edit, const QString& text) { SetEdit(window.get(), edit, text); }

    // Presses "Run" and returns the messages it showed.
    std::vector<ScriptedDialogs::Message> Run() {
        dialogs.Clear();
        panel->ButtonSimulRunClick();
        // The run computes on its own thread; its result is taken on the window's thread.
        panel->WaitForRunEnd();
        return dialogs.messages;
    }

    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(window.get(), name); }
    PLLParams& P() { return window->Params(); }

    SimulationPanel* panel = nullptr;
};

}  // namespace pw::test
