// The simulation panel's entries: loaded from the record, prepared when the panel opens (the
// f0 of the configuration, the proposed simulated time, the controls the loop type shows),
// read into the record before a run and, when a rule refuses them, the message and the entry
// to correct. Apart from the run so that what "Run" reads can be found without the thread.

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "core/sim/SimulSetup.h"
#include "platform/Dialogs.h"
#include "ui/common/AppServices.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/sim/SimulationPanel.h"

namespace pw {

bool SimulationPanel::IsADPLL() const {
    return callbacks_.loopConfig().category == LoopCategory::ADPLL;
}

void SimulationPanel::LoadFromParams() {
    const PLLParams& p = services_.params;
    rbSimulfstep->setAutoExclusive(false);
    rbSimulphistep->setAutoExclusive(false);
    rbSimulfstep->setChecked(p.Simulfstep != 0);
    rbSimulphistep->setChecked(p.Simulphistep != 0);
    rbSimulfstep->setAutoExclusive(true);
    rbSimulphistep->setAutoExclusive(true);
    QLineEdit* const edits[] = {EditSimulf0, EditSimuldf,       EditSimuldphi, EditSimulnSamp,
                                EditSimulT,  EditSimulZoomFact, EditSimulSNR,  EditSimulNoiseBW};
    for (int slot = SlotSimulf0; slot <= SlotSimulNoiseBW; ++slot)
        edits[slot]->setText(QString::fromLatin1(p.ParamTexts[slot]));
}

void SimulationPanel::PreparePanel() {
    PLLParams& p = services_.params;
    const LoopConfig config = callbacks_.loopConfig();
    PrepareSimulSlots(p, config);
    EditSimulf0->setText(QString::fromLatin1(p.ParamTexts[SlotSimulf0]));
    if (config.category != LoopCategory::ADPLL)
        cbSimulFilter->setChecked(true);
    ShowEntriesForLoop();
    cbSimulAddNoise->setChecked(false);
    cbSimulAddNoise->show();
    EditSimulSNR->hide();
    stSimulSNR->hide();
    EditSimulNoiseBW->hide();
    stSimulNoiseBW->hide();

    // Without a 3-dB frequency (a loop the search cannot resolve) there is nothing sensible to
    // propose, and the entry keeps what the user had. The slot follows when a run reads the
    // entry, as for every other entry.
    if (callbacks_.f3db) {
        const SimulTProposal proposal = ProposeSimulT(callbacks_.f3db());
        if (proposal.ok) {
            p.SimulT = proposal.T;
            EditSimulT->setText(QString::fromStdString(proposal.text));
        }
    }
}

void SimulationPanel::ShowEntriesForLoop() {
    const bool adpll = callbacks_.loopConfig().category == LoopCategory::ADPLL;
    EditSimulnSamp->setVisible(!adpll);
    stSimulnSamp->setVisible(!adpll);
    cbSimulFilter->setVisible(!adpll);
}

void SimulationPanel::cbSimulAddNoiseClick() {
    const bool on = cbSimulAddNoise->isChecked();
    EditSimulSNR->setVisible(on);
    stSimulSNR->setVisible(on);
    EditSimulNoiseBW->setVisible(on);
    stSimulNoiseBW->setVisible(on);
}

bool SimulationPanel::ReadEntries() {
    PLLParams& p = services_.params;
    const bool adpll = IsADPLL();
    for (const SimulEntry& entry : kSimulEntries) {
        if (adpll && !entry.readForADPLL)
            continue;
        if (ReadEntry(&place_, entry, p, services_.dialogs))
            return true;
    }
    if (adpll)
        p.SimulnSamp = 1;
    return false;
}

QLineEdit* SimulationPanel::EditByName(const char* name) const {
    return place_.findChild<QLineEdit*>(QString::fromLatin1(name));
}

void SimulationPanel::ShowRefusal(const SimulRefusal& refusal) {
    // The rule's edit may be one that is hidden (the noise entries): it is shown first.
    QLineEdit* edit = refusal.focusEdit ? EditByName(refusal.focusEdit) : nullptr;
    if (edit)
        RevealEntry(edit);
    services_.dialogs.MessageBox(QString::fromStdString(refusal.message),
                                 QString::fromStdString(refusal.caption));
    if (edit)
        FocusAndSelectAll(edit);
}

}  // namespace pw
