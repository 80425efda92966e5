#include "ui/config/ConfigDialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "ui/common/EditEntry.h"
#include "ui/common/EntryReading.h"
#include "ui/common/EntryTips.h"
#include "ui/common/Guard.h"
#include "ui/common/UnitLabels.h"
#include "ui/common/Widgets.h"
#include "ui/common/WindowKeys.h"

namespace pw {

ConfigDialog::ConfigDialog(AppServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(services) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("PLL Configuration"));
    setModal(true);
    BuildControls();
    Layout();
    ConnectHandlers();
    for (const DesignPanel panel : {DesignPanel::LDPLL, DesignPanel::ADPLL}) {
        SetEntryTips(this, ConfigEntries(panel), ConfigCheckRules());
        AddUnitLabels(this, ConfigEntries(panel));
    }
    PlaceUnitLabels(this);
    LoadConfigDialog();
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::BuildControls() {
    auto label = [](QWidget* parent, const char* name, const char* text, int pixels, bool sunken) {
        auto* l = new QLabel(QString::fromLatin1(text), parent);
        l->setObjectName(name);
        l->setFont(ui::ArialBold(pixels));
        if (sunken) {
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            l->setAlignment(Qt::AlignCenter);
        }
        return l;
    };
    auto frame = [](QWidget* parent, const char* name) {
        auto* f = new QFrame(parent);
        f->setObjectName(name);
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return f;
    };
    auto radio = [](QWidget* parent, const char* name, const char* text, QButtonGroup* group) {
        auto* r = new QRadioButton(QString::fromLatin1(text), parent);
        r->setObjectName(name);
        group->addButton(r);
        return r;
    };
    auto edit = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        LimitEditToSlot(e);
        return e;
    };
    auto panel = [this](const char* name) {
        auto* p = new QFrame(this);
        p->setObjectName(name);
        p->setFrameStyle(QFrame::Panel | QFrame::Raised);
        return p;
    };
    auto group = ui::MakeGroup;

    categoryGroup_ = new QButtonGroup(this);
    orderGroup_ = new QButtonGroup(this);
    detectorGroup_ = new QButtonGroup(this);
    filterGroup_ = new QButtonGroup(this);
    oscillatorGroup_ = new QButtonGroup(this);
    adpllDetectorGroup_ = new QButtonGroup(this);

    categoryPanel = panel("Panel1");
    categoryTitle = label(categoryPanel, "LabelCategory", "PLL Category", 16, false);
    categoryFrame = frame(categoryPanel, "RadioGroupCategory");
    rbConfigLPLL = radio(categoryPanel, "rbConfigLPLL", "LPLL", categoryGroup_);
    rbConfigDPLL = radio(categoryPanel, "rbConfigDPLL", "DPLL", categoryGroup_);
    rbConfigADPLL = radio(categoryPanel, "rbConfigADPLL", "ADPLL", categoryGroup_);

    ldpllPanel = panel("Panel2");
    orderBox = group(ldpllPanel, "GroupBox1");
    orderTitle = label(orderBox, "LabelOrder", "PLL Order", 16, false);
    orderFrame = frame(orderBox, "RadioGroupOrder");
    rbConfigPLLOrder1 = radio(orderBox, "rbConfigPLLOrder1", "1", orderGroup_);
    rbConfigPLLOrder2 = radio(orderBox, "rbConfigPLLOrder2", "2", orderGroup_);
    rbConfigPLLOrder3 = radio(orderBox, "rbConfigPLLOrder3", "3", orderGroup_);
    rbConfigPLLOrder4 = radio(orderBox, "rbConfigPLLOrder4", "4", orderGroup_);
    rbConfigPLLOrder5 = radio(orderBox, "rbConfigPLLOrder5", "5", orderGroup_);

    ldpllCenterBox = group(ldpllPanel, "GroupBox2");
    ldpllCenterTitle = label(ldpllCenterBox, "LabelLDPLLCenter", "Center frequency", 16, false);
    stConfigLDPLLf0 = label(ldpllCenterBox, "stConfigLDPLLf0", "f0", 13, true);
    EditConfigLDPLLf0 = edit(ldpllCenterBox, "EditConfigLDPLLf0");

    detectorBox = group(ldpllPanel, "GroupBox3");
    detectorTitle = label(detectorBox, "LabelPDType", "PD Type", 13, false);
    detectorFrame = frame(detectorBox, "RadioGroupPD");
    rbConfigDPLLExor = radio(detectorBox, "rbConfigDPLLExor", "Exor", detectorGroup_);
    rbConfigDPLLJK = radio(detectorBox, "rbConfigDPLLJK", "JK-FF", detectorGroup_);
    rbConfigDPLLPFD = radio(detectorBox, "rbConfigDPLLPFD", "PFD", detectorGroup_);
    EditConfigKd = edit(detectorBox, "EditConfigKd");
    EditConfigPDSatP = edit(detectorBox, "EditConfigPDSatP");
    EditConfigPDSatN = edit(detectorBox, "EditConfigPDSatN");
    stConfigKd = label(detectorBox, "stConfigKd", "Kd", 13, true);
    stConfigPDSatP = label(detectorBox, "stConfigPDSatP", "USat+", 13, true);
    stConfigPDSatN = label(detectorBox, "stConfigPDSatN", "USat-", 13, true);

    filterBox = group(ldpllPanel, "GroupBox4");
    filterTitle = label(filterBox, "LabelLFType", "LF Type", 13, false);
    filterFrame = frame(filterBox, "RadioGroupLF");
    rbConfigPassiveLL = radio(filterBox, "rbConfigPassiveLL", "Passive LL", filterGroup_);
    rbConfigActiveLL = radio(filterBox, "rbConfigActiveLL", "Active LL", filterGroup_);
    rbConfigActivePI = radio(filterBox, "rbConfigActivePI", "Active PI", filterGroup_);
    EditConfigLFSatP = edit(filterBox, "EditConfigLFSatP");
    EditConfigLFSatN = edit(filterBox, "EditConfigLFSatN");
    stConfigLFSatP = label(filterBox, "stConfigLFSatP", "USat+", 13, true);
    stConfigLFSatN = label(filterBox, "stConfigLFSatN", "USat-", 13, true);

    oscillatorBox = group(ldpllPanel, "GroupBox5");
    oscillatorTitle = label(oscillatorBox, "LabelOscType", "Oscillator Type", 13, false);
    oscillatorFrame = frame(oscillatorBox, "RadioGroupOsc");
    rbConfigVCO = radio(oscillatorBox, "rbConfigVCO", "VCO", oscillatorGroup_);
    rbConfigVCOScaler = radio(oscillatorBox, "rbConfigVCOScaler", "VCO + scaler", oscillatorGroup_);
    EditConfigK0 = edit(oscillatorBox, "EditConfigK0");
    EditConfigN = edit(oscillatorBox, "EditConfigN");
    EditConfigVCOSatP = edit(oscillatorBox, "EditConfigVCOSatP");
    EditConfigVCOSatN = edit(oscillatorBox, "EditConfigVCOSatN");
    stConfigK0 = label(oscillatorBox, "stConfigK0", "K0", 13, true);
    stConfigN = label(oscillatorBox, "stConfigN", "N", 13, true);
    stConfigVCOSatP = label(oscillatorBox, "stConfigVCOSatP", "USat+", 13, true);
    stConfigVCOSatN = label(oscillatorBox, "stConfigVCOSatN", "USat-", 13, true);

    supplyBox = group(ldpllPanel, "GroupBox6");
    supplyTitle = label(supplyBox, "LabelSupply", "Supply Voltages", 16, false);
    stConfigUSupP = label(supplyBox, "stConfigUSupP", "U+", 13, true);
    EditConfigUSupP = edit(supplyBox, "EditConfigUSupP");
    stConfigUSupN = label(supplyBox, "stConfigUSupN", "U-", 13, true);
    EditConfigUSupN = edit(supplyBox, "EditConfigUSupN");

    adpllPanel = panel("Panel3");
    adpllCenterBox = group(adpllPanel, "GroupBox7");
    adpllCenterTitle = label(adpllCenterBox, "LabelADPLLCenter", "Center frequency", 16, false);
    EditConfigADPLLf0 = edit(adpllCenterBox, "EditConfigADPLLf0");
    stConfigADPLLf0 = label(adpllCenterBox, "stConfigADPLLf0", "f0", 13, true);
    adpllDetectorBox = group(adpllPanel, "GroupBox8");
    adpllDetectorTitle = label(adpllDetectorBox, "LabelADPLLPDType", "PD Type", 16, false);
    adpllDetectorFrame = frame(adpllDetectorBox, "RadioGroupADPLLPD");
    rbConfigADPLLExor = radio(adpllDetectorBox, "rbConfigADPLLExor", "Exor", adpllDetectorGroup_);
    rbConfigADPLLJK = radio(adpllDetectorBox, "rbConfigADPLLJK", "JK-FF", adpllDetectorGroup_);

    ButtonConfigHelp = new QPushButton(QStringLiteral("Help"), this);
    ButtonConfigHelp->setObjectName("ButtonConfigHelp");
    ButtonConfigHelp->setAutoDefault(false);
    ButtonConfigDone = new QPushButton(QStringLiteral("Done"), this);
    ButtonConfigDone->setObjectName("ButtonConfigDone");
    ButtonConfigDone->setAutoDefault(false);
}

void ConfigDialog::Layout() {
    // Left and top place the window's frame, as the main window's metrics are frame values;
    // the size is the dialog's own area.
    const QRect area = WorkAreaBelowToolBar(services_);
    move(area.topLeft());
    resize(area.size());
    // Smaller, the captions and unit labels beside the entries would reach the next control.
    setMinimumSize(Frac(0.85, area.width()), Frac(0.85, area.height()));
    LayoutControls();
}

void ConfigDialog::LayoutControls() {
    // Placed from the dialog's own size: a resized dialog lays out again (resizeEvent), its
    // fonts and entries keep their size, and its minimum keeps the captions readable.
    const int W = width();
    const int H = height();
    PlaceFrac(categoryPanel, W, H, 0.01, 0.01, 0.98, 0.17);
    PlaceFrac(ldpllPanel, W, H, 0.01, 0.2, 0.98, 0.65);
    PlaceFrac(adpllPanel, W, H, 0.01, 0.2, 0.98, 0.65);
    PlaceFrac(ButtonConfigHelp, W, H, 0.7, 0.89, 0.08, 0.035);
    PlaceFrac(ButtonConfigDone, W, H, 0.89, 0.89, 0.08, 0.035);

    auto in = [](QWidget* container, QWidget* w, double l, double t, double wf, double hf) {
        PlaceFrac(w, container->width(), container->height(), l, t, wf, hf);
    };

    in(categoryPanel, categoryTitle, 0.3, 0.05, 0.3, 0.25);
    in(categoryPanel, categoryFrame, 0.1, 0.4, 0.8, 0.5);
    in(categoryPanel, rbConfigLPLL, 0.15, 0.5, 0.2, 0.2);
    in(categoryPanel, rbConfigDPLL, 0.4, 0.5, 0.2, 0.2);
    in(categoryPanel, rbConfigADPLL, 0.65, 0.5, 0.2, 0.2);

    in(ldpllPanel, orderBox, 0.02, 0.02, 0.96, 0.16);
    in(ldpllPanel, ldpllCenterBox, 0.02, 0.2, 0.96, 0.15);
    in(ldpllPanel, detectorBox, 0.02, 0.36, 0.3, 0.46);
    in(ldpllPanel, filterBox, 0.35, 0.36, 0.3, 0.46);
    in(ldpllPanel, oscillatorBox, 0.68, 0.36, 0.3, 0.46);
    in(ldpllPanel, supplyBox, 0.02, 0.84, 0.96, 0.15);
    in(adpllPanel, adpllCenterBox, 0.02, 0.05, 0.96, 0.25);
    in(adpllPanel, adpllDetectorBox, 0.02, 0.35, 0.38, 0.45);

    in(orderBox, orderTitle, 0.3, 0.12, 0.3, 0.35);
    in(orderBox, orderFrame, 0.1, 0.45, 0.8, 0.5);
    const double orderLeft[] = {0.14, 0.3, 0.46, 0.62, 0.78};
    QRadioButton* orders[] = {rbConfigPLLOrder1, rbConfigPLLOrder2, rbConfigPLLOrder3,
                              rbConfigPLLOrder4, rbConfigPLLOrder5};
    for (int i = 0; i < 5; ++i)
        in(orderBox, orders[i], orderLeft[i], 0.6, 0.12, 0.2);

    in(ldpllCenterBox, ldpllCenterTitle, 0.3, 0.15, 0.3, 0.35);
    in(ldpllCenterBox, stConfigLDPLLf0, 0.1, 0.55, 0.1, 0.4);
    in(ldpllCenterBox, EditConfigLDPLLf0, 0.25, 0.55, 0.2, 0.35);

    in(detectorBox, detectorTitle, 0.2, 0.05, 0.4, 0.1);
    in(filterBox, filterTitle, 0.2, 0.05, 0.4, 0.1);
    in(oscillatorBox, oscillatorTitle, 0.2, 0.05, 0.6, 0.12);
    in(detectorBox, detectorFrame, 0.1, 0.16, 0.4, 0.45);
    in(filterBox, filterFrame, 0.1, 0.16, 0.4, 0.45);
    in(oscillatorBox, oscillatorFrame, 0.1, 0.16, 0.4, 0.3);
    const double rowTop[] = {0.22, 0.33, 0.44};
    in(detectorBox, rbConfigDPLLExor, 0.13, rowTop[0], 0.2, 0.09);
    in(detectorBox, rbConfigDPLLJK, 0.13, rowTop[1], 0.2, 0.09);
    in(detectorBox, rbConfigDPLLPFD, 0.13, rowTop[2], 0.2, 0.09);
    in(filterBox, rbConfigPassiveLL, 0.13, rowTop[0], 0.3, 0.09);
    in(filterBox, rbConfigActiveLL, 0.13, rowTop[1], 0.3, 0.09);
    in(filterBox, rbConfigActivePI, 0.13, rowTop[2], 0.3, 0.09);
    in(oscillatorBox, rbConfigVCO, 0.13, rowTop[0], 0.2, 0.09);
    in(oscillatorBox, rbConfigVCOScaler, 0.13, rowTop[1], 0.4, 0.09);

    const struct {
        QWidget* box;
        QLineEdit* edit;
        QLabel* text;
        double top;
    } rows[] = {
        {detectorBox, EditConfigKd, stConfigKd, 0.6},
        {detectorBox, EditConfigPDSatP, stConfigPDSatP, 0.72},
        {detectorBox, EditConfigPDSatN, stConfigPDSatN, 0.84},
        {filterBox, EditConfigLFSatP, stConfigLFSatP, 0.72},
        {filterBox, EditConfigLFSatN, stConfigLFSatN, 0.84},
        {oscillatorBox, EditConfigK0, stConfigK0, 0.48},
        {oscillatorBox, EditConfigN, stConfigN, 0.6},
        {oscillatorBox, EditConfigVCOSatP, stConfigVCOSatP, 0.72},
        {oscillatorBox, EditConfigVCOSatN, stConfigVCOSatN, 0.84},
    };
    for (const auto& r : rows) {
        in(r.box, r.edit, 0.1, r.top, 0.4, 0.09);
        in(r.box, r.text, 0.6, r.top, 0.2, 0.12);
    }

    in(supplyBox, supplyTitle, 0.3, 0.15, 0.3, 0.4);
    in(supplyBox, stConfigUSupP, 0.1, 0.5, 0.1, 0.3);
    in(supplyBox, EditConfigUSupP, 0.25, 0.5, 0.15, 0.3);
    in(supplyBox, stConfigUSupN, 0.55, 0.5, 0.1, 0.3);
    in(supplyBox, EditConfigUSupN, 0.7, 0.5, 0.15, 0.3);

    in(adpllCenterBox, adpllCenterTitle, 0.3, 0.15, 0.3, 0.2);
    in(adpllCenterBox, EditConfigADPLLf0, 0.1, 0.5, 0.15, 0.3);
    in(adpllCenterBox, stConfigADPLLf0, 0.3, 0.5, 0.1, 0.3);
    in(adpllDetectorBox, adpllDetectorTitle, 0.3, 0.05, 0.4, 0.15);
    in(adpllDetectorBox, adpllDetectorFrame, 0.1, 0.3, 0.4, 0.5);
    in(adpllDetectorBox, rbConfigADPLLExor, 0.15, 0.4, 0.2, 0.1);
    in(adpllDetectorBox, rbConfigADPLLJK, 0.15, 0.6, 0.2, 0.1);
    PlaceUnitLabels(this);
}

void ConfigDialog::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
    // Return in an entry presses Done, with its checks; Escape does the same (reject).
    SetDefaultButton(*this, *ButtonConfigDone);
    // toggled(true) rather than clicked(): a button checked from code must run its handler
    // just as a user's click does.
    auto onCheck = [this, &d](QRadioButton* button, void (ConfigDialog::*handler)()) {
        connect(button, &QRadioButton::toggled, this, [this, &d, handler](bool checked) {
            if (checked)
                RunGuarded(d, [this, handler] { (this->*handler)(); });
        });
    };
    onCheck(rbConfigLPLL, &ConfigDialog::rbConfigLPLLClick);
    onCheck(rbConfigDPLL, &ConfigDialog::rbConfigDPLLClick);
    onCheck(rbConfigADPLL, &ConfigDialog::rbConfigADPLLClick);
    onCheck(rbConfigPLLOrder1, &ConfigDialog::rbConfigPLLOrder1Click);
    onCheck(rbConfigPLLOrder2, &ConfigDialog::rbConfigPLLOrder2Click);
    onCheck(rbConfigPLLOrder3, &ConfigDialog::rbConfigPLLOrder3Click);
    onCheck(rbConfigPLLOrder4, &ConfigDialog::rbConfigPLLOrder4Click);
    onCheck(rbConfigPLLOrder5, &ConfigDialog::rbConfigPLLOrder5Click);
    onCheck(rbConfigPassiveLL, &ConfigDialog::rbConfigPassiveLLClick);
    onCheck(rbConfigActiveLL, &ConfigDialog::rbConfigActiveLLClick);
    onCheck(rbConfigActivePI, &ConfigDialog::rbConfigActivePIClick);
    onCheck(rbConfigVCO, &ConfigDialog::rbConfigVCOClick);
    onCheck(rbConfigVCOScaler, &ConfigDialog::rbConfigVCOScalerClick);
    OnClicked(ButtonConfigDone, this, d, [this] { ButtonConfigDoneClick(); });
    OnClicked(ButtonConfigHelp, this, d, [this] { ButtonConfigHelpClick(); });
    OnHelpKey(this, "ConfigHelpShortcut", d, [this] { ButtonConfigHelpClick(); });
}

void ConfigDialog::LoadConfigDialog() {
    const PLLParams& p = services_.params;
    const struct {
        QButtonGroup* group;
        QRadioButton* button;
        std::uint32_t flag;
    } flags[] = {
        {categoryGroup_, rbConfigLPLL, p.ConfigLPLL},
        {categoryGroup_, rbConfigDPLL, p.ConfigDPLL},
        {categoryGroup_, rbConfigADPLL, p.ConfigADPLL},
        {orderGroup_, rbConfigPLLOrder1, p.ConfigPLLOrder1},
        {orderGroup_, rbConfigPLLOrder2, p.ConfigPLLOrder2},
        {orderGroup_, rbConfigPLLOrder3, p.ConfigPLLOrder3},
        {orderGroup_, rbConfigPLLOrder4, p.ConfigPLLOrder4},
        {orderGroup_, rbConfigPLLOrder5, p.ConfigPLLOrder5},
        {detectorGroup_, rbConfigDPLLExor, p.ConfigDPLLExor},
        {detectorGroup_, rbConfigDPLLJK, p.ConfigDPLLJK},
        {detectorGroup_, rbConfigDPLLPFD, p.ConfigDPLLPFD},
        {filterGroup_, rbConfigPassiveLL, p.ConfigPassiveLL},
        {filterGroup_, rbConfigActiveLL, p.ConfigActiveLL},
        {filterGroup_, rbConfigActivePI, p.ConfigActivePI},
        {oscillatorGroup_, rbConfigVCO, p.ConfigVCO},
        {oscillatorGroup_, rbConfigVCOScaler, p.ConfigVCOScaler},
        {adpllDetectorGroup_, rbConfigADPLLExor, p.ConfigADPLLExor},
        {adpllDetectorGroup_, rbConfigADPLLJK, p.ConfigADPLLJK},
    };
    // An exclusive group refuses to uncheck its checked button, which a record with no flag
    // of a group set needs; exclusivity comes back once the buttons are set.
    for (QButtonGroup* g : {categoryGroup_, orderGroup_, detectorGroup_, filterGroup_,
                            oscillatorGroup_, adpllDetectorGroup_})
        g->setExclusive(false);
    for (const auto& f : flags) {
        if (f.flag == 0)
            f.button->setChecked(false);
    }
    for (const auto& f : flags) {
        if (f.flag != 0) {
            // Only one button per group ends up checked, as an exclusive group would have it.
            for (QAbstractButton* other : f.group->buttons())
                if (other != f.button)
                    other->setChecked(false);
            f.button->setChecked(true);
        }
    }
    for (QButtonGroup* g : {categoryGroup_, orderGroup_, detectorGroup_, filterGroup_,
                            oscillatorGroup_, adpllDetectorGroup_})
        g->setExclusive(true);

    // Both pages are filled, whichever is shown.
    for (const DesignPanel page : {DesignPanel::LDPLL, DesignPanel::ADPLL}) {
        for (const DesignEntry& e : ConfigEntries(page))
            FindEntryEdit(this, e.editName)->setText(QString::fromLatin1(p.ParamTexts[e.slot]));
    }
}

void ConfigDialog::UpdateConfigControls() {
    const bool adpll = rbConfigADPLL->isChecked();
    ldpllPanel->setVisible(!adpll);
    adpllPanel->setVisible(adpll);

    if (rbConfigLPLL->isChecked()) {
        rbConfigDPLLExor->hide();
        rbConfigDPLLJK->hide();
        rbConfigDPLLPFD->hide();
        EditConfigKd->show();
        stConfigKd->show();
    }
    if (rbConfigDPLL->isChecked()) {
        rbConfigDPLLExor->show();
        rbConfigDPLLJK->show();
        rbConfigDPLLPFD->show();
        EditConfigKd->hide();
        stConfigKd->hide();
    }

    const bool passive = rbConfigPassiveLL->isChecked();
    EditConfigLFSatP->setVisible(!passive);
    EditConfigLFSatN->setVisible(!passive);
    stConfigLFSatP->setVisible(!passive);
    stConfigLFSatN->setVisible(!passive);

    const bool vco = rbConfigVCO->isChecked();
    EditConfigN->setVisible(!vco);
    stConfigN->setVisible(!vco);

    if (rbConfigPLLOrder4->isChecked() || rbConfigPLLOrder5->isChecked()) {
        if (rbConfigPassiveLL->isChecked()) {
            // Checking "Active LL" runs these rules again through its handler. The explicit
            // uncheck matters only while the groups are not exclusive (during loading).
            rbConfigPassiveLL->setChecked(false);
            rbConfigActiveLL->setChecked(true);
        }
        rbConfigPassiveLL->hide();
    } else {
        rbConfigPassiveLL->show();
    }

    filterBox->setVisible(!rbConfigPLLOrder1->isChecked());
}

void ConfigDialog::StoreConfigFlags() {
    PLLParams& p = services_.params;
    auto flag = [](const QRadioButton* b) -> std::uint32_t { return b->isChecked() ? 1 : 0; };
    p.ConfigLPLL = flag(rbConfigLPLL);
    p.ConfigDPLL = flag(rbConfigDPLL);
    p.ConfigADPLL = flag(rbConfigADPLL);
    p.ConfigPLLOrder1 = flag(rbConfigPLLOrder1);
    p.ConfigPLLOrder2 = flag(rbConfigPLLOrder2);
    p.ConfigPLLOrder3 = flag(rbConfigPLLOrder3);
    p.ConfigPLLOrder4 = flag(rbConfigPLLOrder4);
    p.ConfigPLLOrder5 = flag(rbConfigPLLOrder5);
    p.ConfigDPLLExor = flag(rbConfigDPLLExor);
    p.ConfigDPLLJK = flag(rbConfigDPLLJK);
    p.ConfigDPLLPFD = flag(rbConfigDPLLPFD);
    p.ConfigPassiveLL = flag(rbConfigPassiveLL);
    p.ConfigActiveLL = flag(rbConfigActiveLL);
    p.ConfigActivePI = flag(rbConfigActivePI);
    p.ConfigVCO = flag(rbConfigVCO);
    p.ConfigVCOScaler = flag(rbConfigVCOScaler);
    p.ConfigADPLLExor = flag(rbConfigADPLLExor);
    p.ConfigADPLLJK = flag(rbConfigADPLLJK);
}

DesignPanel ConfigDialog::Page() const {
    return rbConfigADPLL->isChecked() ? DesignPanel::ADPLL : DesignPanel::LDPLL;
}

bool ConfigDialog::ReadConfigEntries() {
    // Hidden edits are read like visible ones; the first failure stops the reading.
    return ReadEntries(this, ConfigEntries(Page()), services_.params, services_.dialogs);
}

bool ConfigDialog::CheckConfigEntries() {
    const std::optional<ConfigCheckRule> broken = pw::CheckConfigEntries(services_.params, Page());
    if (!broken)
        return false;
    ConfigError = static_cast<int>(broken->code);
    return true;
}

void ConfigDialog::ShowConfigEntryError(int number) {
    if (number < 0)
        return;
    const std::optional<ConfigCheckRule> rule =
        ConfigCheckRuleByCode(static_cast<std::uint32_t>(number));
    if (!rule)
        return;
    // The rule's entry may be one this configuration hides (Kd of a DPLL, N without the
    // scaler, the filter's limits at order 1 or of the passive filter): it is shown first, so
    // that it can be corrected where it is.
    QLineEdit* edit = FindEntryEdit(this, rule->focus);
    if (edit)
        RevealEntry(edit);
    services_.dialogs.MessageBox(QString::fromLatin1(rule->message),
                                 QString::fromLatin1(kIllegalEntryCaption));
    if (edit)
        FocusAndSelectAll(edit);
}

bool ConfigDialog::AcceptConfigEntries() {
    StoreConfigFlags();
    if (ReadConfigEntries())
        return false;
    if (CheckConfigEntries()) {
        ShowConfigEntryError(ConfigError);
        return false;
    }
    return true;
}

void ConfigDialog::ButtonConfigDoneClick() {
    if (AcceptConfigEntries())
        accept();
}

void ConfigDialog::reject() {
    // Escape and close events end here, the window manager's close box among them (openbox
    // shows one whatever the hints ask). They do what "Done" does; when it refuses, the box has
    // said why and the record is put back as it was before the request.
    const PLLParams before = services_.params;
    if (AcceptConfigEntries()) {
        accept();
        return;
    }
    services_.params = before;
}

void ConfigDialog::ButtonConfigHelpClick() {
    services_.help.ShowTopic(QStringLiteral("PLLConfiguration"));
}

LoopConfig ConfigDialog::CurrentLoopConfig() const {
    LoopConfig c;
    c.category = rbConfigADPLL->isChecked()  ? LoopCategory::ADPLL
                 : rbConfigDPLL->isChecked() ? LoopCategory::DPLL
                                             : LoopCategory::LPLL;
    const QRadioButton* orders[] = {rbConfigPLLOrder1, rbConfigPLLOrder2, rbConfigPLLOrder3,
                                    rbConfigPLLOrder4, rbConfigPLLOrder5};
    for (int i = 0; i < 5; ++i)
        if (orders[i]->isChecked())
            c.order = i + 1;
    c.detector = rbConfigDPLLPFD->isChecked()  ? DPLLDetector::PFD
                 : rbConfigDPLLJK->isChecked() ? DPLLDetector::JK
                                               : DPLLDetector::Exor;
    c.filter = rbConfigActivePI->isChecked()   ? LoopFilterType::ActivePI
               : rbConfigActiveLL->isChecked() ? LoopFilterType::ActiveLL
                                               : LoopFilterType::PassiveLL;
    c.oscillator = rbConfigVCOScaler->isChecked() ? OscillatorType::VCOScaler : OscillatorType::VCO;
    c.adpllDetector = rbConfigADPLLJK->isChecked() ? ADPLLDetector::JK : ADPLLDetector::Exor;
    return c;
}

void ConfigDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

}  // namespace pw
