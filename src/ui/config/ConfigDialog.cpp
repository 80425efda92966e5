#include "ui/config/ConfigDialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/Dialogs.h"
#include "platform/Help.h"
#include "ui/common/EditEntry.h"
#include "ui/common/Guard.h"
#include "ui/common/Widgets.h"

namespace pw {

namespace {

constexpr ConfigRule kConfigRules[] = {
    {16, "f0 must be positive", "EditConfigADPLLf0"},
    {15, "U+ must be larger than U-", "EditConfigUSupP"},
    {1, "f0 must be positive", "EditConfigLDPLLf0"},
    {3, "Kd must be positive", "EditConfigKd"},
    {4, "USat+ must be larger than USat-", "EditConfigPDSatP"},
    {5, "USat+ must be smaller than U+", "EditConfigPDSatP"},
    {6, "USat- must be larger than U-", "EditConfigPDSatN"},
    {7, "USat+ must be larger than USat-", "EditConfigLFSatP"},
    {8, "USat+ must be smaller than U+", "EditConfigLFSatP"},
    {9, "USat- must be larger than U-", "EditConfigLFSatN"},
    {10, "USat+ must be larger than USat-", "EditConfigVCOSatP"},
    {11, "USat+ must be smaller than U+", "EditConfigVCOSatP"},
    {12, "USat- must be larger than U-", "EditConfigVCOSatN"},
    {13, "K0 must be positive", "EditConfigK0"},
    {14, "N must be positive", "EditConfigN"},
};

}  // namespace

const ConfigRule* FindConfigRule(int number) {
    for (const ConfigRule& r : kConfigRules)
        if (r.number == number)
            return &r;
    return nullptr;
}

std::optional<int> CheckConfigRules(const PLLParams& p, bool adpll) {
    if (adpll) {
        if (!(p.ADPLLf0 > 0))
            return 16;
        return std::nullopt;
    }
    // Written as "holds" conditions so that a NaN breaks the rule instead of passing it.
    const struct {
        int number;
        bool holds;
    } rules[] = {
        {15, p.USupP >= p.USupN},
        {1, p.LDPLLf0 > 0},
        {3, p.Kd > 0},
        {4, p.PDSatP >= p.PDSatN},
        {5, p.PDSatP <= p.USupP},
        {6, p.PDSatN >= p.USupN},
        {7, p.LFSatP >= p.LFSatN},
        {8, p.LFSatP <= p.USupP},
        {9, p.LFSatN >= p.USupN},
        {10, p.VCOSatP >= p.VCOSatN},
        {11, p.VCOSatP <= p.USupP},
        {12, p.VCOSatN >= p.USupN},
        {13, p.K0 > 0},
        // N is unsigned in the record; an entry of -1 arrives as 4294967295 and must fail.
        {14, static_cast<std::int32_t>(p.N) >= 1},
    };
    for (const auto& r : rules)
        if (!r.holds)
            return r.number;
    return std::nullopt;
}

ConfigDialog::ConfigDialog(AppServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      services_(services) {
    setObjectName("Form2");
    setWindowTitle(QStringLiteral("PLL Configuration"));
    setModal(true);
    BuildControls();
    Layout();
    ConnectHandlers();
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
    pdGroup_ = new QButtonGroup(this);
    lfGroup_ = new QButtonGroup(this);
    oscGroup_ = new QButtonGroup(this);
    adpllPdGroup_ = new QButtonGroup(this);

    Panel1 = panel("Panel1");
    LabelCategory = label(Panel1, "LabelCategory", "PLL Category", 16, false);
    RadioGroupCategory = frame(Panel1, "RadioGroupCategory");
    rbConfigLPLL = radio(Panel1, "rbConfigLPLL", "LPLL", categoryGroup_);
    rbConfigDPLL = radio(Panel1, "rbConfigDPLL", "DPLL", categoryGroup_);
    rbConfigADPLL = radio(Panel1, "rbConfigADPLL", "ADPLL", categoryGroup_);

    Panel2 = panel("Panel2");
    GroupBox1 = group(Panel2, "GroupBox1");
    LabelOrder = label(GroupBox1, "LabelOrder", "PLL Order", 16, false);
    RadioGroupOrder = frame(GroupBox1, "RadioGroupOrder");
    rbConfigPLLOrder1 = radio(GroupBox1, "rbConfigPLLOrder1", "1", orderGroup_);
    rbConfigPLLOrder2 = radio(GroupBox1, "rbConfigPLLOrder2", "2", orderGroup_);
    rbConfigPLLOrder3 = radio(GroupBox1, "rbConfigPLLOrder3", "3", orderGroup_);
    rbConfigPLLOrder4 = radio(GroupBox1, "rbConfigPLLOrder4", "4", orderGroup_);
    rbConfigPLLOrder5 = radio(GroupBox1, "rbConfigPLLOrder5", "5", orderGroup_);

    GroupBox2 = group(Panel2, "GroupBox2");
    LabelLDPLLCenter = label(GroupBox2, "LabelLDPLLCenter", "Center frequency", 16, false);
    stConfigLDPLLf0 = label(GroupBox2, "stConfigLDPLLf0", "f0", 13, true);
    EditConfigLDPLLf0 = edit(GroupBox2, "EditConfigLDPLLf0");

    GroupBox3 = group(Panel2, "GroupBox3");
    LabelPDType = label(GroupBox3, "LabelPDType", "PD Type", 13, false);
    RadioGroupPD = frame(GroupBox3, "RadioGroupPD");
    rbConfigDPLLExor = radio(GroupBox3, "rbConfigDPLLExor", "Exor", pdGroup_);
    rbConfigDPLLJK = radio(GroupBox3, "rbConfigDPLLJK", "JK-FF", pdGroup_);
    rbConfigDPLLPFD = radio(GroupBox3, "rbConfigDPLLPFD", "PFD", pdGroup_);
    EditConfigKd = edit(GroupBox3, "EditConfigKd");
    EditConfigPDSatP = edit(GroupBox3, "EditConfigPDSatP");
    EditConfigPDSatN = edit(GroupBox3, "EditConfigPDSatN");
    stConfigKd = label(GroupBox3, "stConfigKd", "Kd", 13, true);
    stConfigPDSatP = label(GroupBox3, "stConfigPDSatP", "USat+", 13, true);
    stConfigPDSatN = label(GroupBox3, "stConfigPDSatN", "USat-", 13, true);

    GroupBox4 = group(Panel2, "GroupBox4");
    LabelLFType = label(GroupBox4, "LabelLFType", "LF Type", 13, false);
    RadioGroupLF = frame(GroupBox4, "RadioGroupLF");
    rbConfigPassiveLL = radio(GroupBox4, "rbConfigPassiveLL", "Passive LL", lfGroup_);
    rbConfigActiveLL = radio(GroupBox4, "rbConfigActiveLL", "Active LL", lfGroup_);
    rbConfigActivePI = radio(GroupBox4, "rbConfigActivePI", "Active PI", lfGroup_);
    EditConfigLFSatP = edit(GroupBox4, "EditConfigLFSatP");
    EditConfigLFSatN = edit(GroupBox4, "EditConfigLFSatN");
    stConfigLFSatP = label(GroupBox4, "stConfigLFSatP", "USat+", 13, true);
    stConfigLFSatN = label(GroupBox4, "stConfigLFSatN", "USat-", 13, true);

    GroupBox5 = group(Panel2, "GroupBox5");
    LabelOscType = label(GroupBox5, "LabelOscType", "Oscillator Type", 13, false);
    RadioGroupOsc = frame(GroupBox5, "RadioGroupOsc");
    rbConfigVCO = radio(GroupBox5, "rbConfigVCO", "VCO", oscGroup_);
    rbConfigVCOScaler = radio(GroupBox5, "rbConfigVCOScaler", "VCO + scaler", oscGroup_);
    EditConfigK0 = edit(GroupBox5, "EditConfigK0");
    EditConfigN = edit(GroupBox5, "EditConfigN");
    EditConfigVCOSatP = edit(GroupBox5, "EditConfigVCOSatP");
    EditConfigVCOSatN = edit(GroupBox5, "EditConfigVCOSatN");
    stConfigK0 = label(GroupBox5, "stConfigK0", "K0", 13, true);
    stConfigN = label(GroupBox5, "stConfigN", "N", 13, true);
    stConfigVCOSatP = label(GroupBox5, "stConfigVCOSatP", "USat+", 13, true);
    stConfigVCOSatN = label(GroupBox5, "stConfigVCOSatN", "USat-", 13, true);

    GroupBox6 = group(Panel2, "GroupBox6");
    LabelSupply = label(GroupBox6, "LabelSupply", "Supply Voltages", 16, false);
    stConfigUSupP = label(GroupBox6, "stConfigUSupP", "U+", 13, true);
    EditConfigUSupP = edit(GroupBox6, "EditConfigUSupP");
    stConfigUSupN = label(GroupBox6, "stConfigUSupN", "U-", 13, true);
    EditConfigUSupN = edit(GroupBox6, "EditConfigUSupN");

    Panel3 = panel("Panel3");
    GroupBox7 = group(Panel3, "GroupBox7");
    LabelADPLLCenter = label(GroupBox7, "LabelADPLLCenter", "Center frequency", 16, false);
    EditConfigADPLLf0 = edit(GroupBox7, "EditConfigADPLLf0");
    stConfigADPLLf0 = label(GroupBox7, "stConfigADPLLf0", "f0", 13, true);
    GroupBox8 = group(Panel3, "GroupBox8");
    LabelADPLLPDType = label(GroupBox8, "LabelADPLLPDType", "PD Type", 16, false);
    RadioGroupADPLLPD = frame(GroupBox8, "RadioGroupADPLLPD");
    rbConfigADPLLExor = radio(GroupBox8, "rbConfigADPLLExor", "Exor", adpllPdGroup_);
    rbConfigADPLLJK = radio(GroupBox8, "rbConfigADPLLJK", "JK-FF", adpllPdGroup_);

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
    const int W = width();
    const int H = height();
    PlaceFrac(Panel1, W, H, 0.01, 0.01, 0.98, 0.17);
    PlaceFrac(Panel2, W, H, 0.01, 0.2, 0.98, 0.65);
    PlaceFrac(Panel3, W, H, 0.01, 0.2, 0.98, 0.65);
    PlaceFrac(ButtonConfigHelp, W, H, 0.7, 0.89, 0.08, 0.035);
    PlaceFrac(ButtonConfigDone, W, H, 0.89, 0.89, 0.08, 0.035);

    auto in = [](QWidget* container, QWidget* w, double l, double t, double wf, double hf) {
        PlaceFrac(w, container->width(), container->height(), l, t, wf, hf);
    };

    in(Panel1, LabelCategory, 0.3, 0.05, 0.3, 0.25);
    in(Panel1, RadioGroupCategory, 0.1, 0.4, 0.8, 0.5);
    in(Panel1, rbConfigLPLL, 0.15, 0.5, 0.2, 0.2);
    in(Panel1, rbConfigDPLL, 0.4, 0.5, 0.2, 0.2);
    in(Panel1, rbConfigADPLL, 0.65, 0.5, 0.2, 0.2);

    in(Panel2, GroupBox1, 0.02, 0.02, 0.96, 0.16);
    in(Panel2, GroupBox2, 0.02, 0.2, 0.96, 0.15);
    in(Panel2, GroupBox3, 0.02, 0.36, 0.3, 0.46);
    in(Panel2, GroupBox4, 0.35, 0.36, 0.3, 0.46);
    in(Panel2, GroupBox5, 0.68, 0.36, 0.3, 0.46);
    in(Panel2, GroupBox6, 0.02, 0.84, 0.96, 0.15);
    in(Panel3, GroupBox7, 0.02, 0.05, 0.96, 0.25);
    in(Panel3, GroupBox8, 0.02, 0.35, 0.38, 0.45);

    in(GroupBox1, LabelOrder, 0.3, 0.12, 0.3, 0.35);
    in(GroupBox1, RadioGroupOrder, 0.1, 0.45, 0.8, 0.5);
    const double orderLeft[] = {0.14, 0.3, 0.46, 0.62, 0.78};
    QRadioButton* orders[] = {rbConfigPLLOrder1, rbConfigPLLOrder2, rbConfigPLLOrder3,
                              rbConfigPLLOrder4, rbConfigPLLOrder5};
    for (int i = 0; i < 5; ++i)
        in(GroupBox1, orders[i], orderLeft[i], 0.6, 0.12, 0.2);

    in(GroupBox2, LabelLDPLLCenter, 0.3, 0.15, 0.3, 0.35);
    in(GroupBox2, stConfigLDPLLf0, 0.1, 0.55, 0.1, 0.4);
    in(GroupBox2, EditConfigLDPLLf0, 0.25, 0.55, 0.2, 0.35);

    in(GroupBox3, LabelPDType, 0.2, 0.05, 0.4, 0.1);
    in(GroupBox4, LabelLFType, 0.2, 0.05, 0.4, 0.1);
    in(GroupBox5, LabelOscType, 0.2, 0.05, 0.6, 0.12);
    in(GroupBox3, RadioGroupPD, 0.1, 0.16, 0.4, 0.45);
    in(GroupBox4, RadioGroupLF, 0.1, 0.16, 0.4, 0.45);
    in(GroupBox5, RadioGroupOsc, 0.1, 0.16, 0.4, 0.3);
    const double rowTop[] = {0.22, 0.33, 0.44};
    in(GroupBox3, rbConfigDPLLExor, 0.13, rowTop[0], 0.2, 0.09);
    in(GroupBox3, rbConfigDPLLJK, 0.13, rowTop[1], 0.2, 0.09);
    in(GroupBox3, rbConfigDPLLPFD, 0.13, rowTop[2], 0.2, 0.09);
    in(GroupBox4, rbConfigPassiveLL, 0.13, rowTop[0], 0.3, 0.09);
    in(GroupBox4, rbConfigActiveLL, 0.13, rowTop[1], 0.3, 0.09);
    in(GroupBox4, rbConfigActivePI, 0.13, rowTop[2], 0.3, 0.09);
    in(GroupBox5, rbConfigVCO, 0.13, rowTop[0], 0.2, 0.09);
    in(GroupBox5, rbConfigVCOScaler, 0.13, rowTop[1], 0.4, 0.09);

    const struct {
        QWidget* box;
        QLineEdit* edit;
        QLabel* text;
        double top;
    } rows[] = {
        {GroupBox3, EditConfigKd, stConfigKd, 0.6},
        {GroupBox3, EditConfigPDSatP, stConfigPDSatP, 0.72},
        {GroupBox3, EditConfigPDSatN, stConfigPDSatN, 0.84},
        {GroupBox4, EditConfigLFSatP, stConfigLFSatP, 0.72},
        {GroupBox4, EditConfigLFSatN, stConfigLFSatN, 0.84},
        {GroupBox5, EditConfigK0, stConfigK0, 0.48},
        {GroupBox5, EditConfigN, stConfigN, 0.6},
        {GroupBox5, EditConfigVCOSatP, stConfigVCOSatP, 0.72},
        {GroupBox5, EditConfigVCOSatN, stConfigVCOSatN, 0.84},
    };
    for (const auto& r : rows) {
        in(r.box, r.edit, 0.1, r.top, 0.4, 0.09);
        in(r.box, r.text, 0.6, r.top, 0.2, 0.12);
    }

    in(GroupBox6, LabelSupply, 0.3, 0.15, 0.3, 0.4);
    in(GroupBox6, stConfigUSupP, 0.1, 0.5, 0.1, 0.3);
    in(GroupBox6, EditConfigUSupP, 0.25, 0.5, 0.15, 0.3);
    in(GroupBox6, stConfigUSupN, 0.55, 0.5, 0.1, 0.3);
    in(GroupBox6, EditConfigUSupN, 0.7, 0.5, 0.15, 0.3);

    in(GroupBox7, LabelADPLLCenter, 0.3, 0.15, 0.3, 0.2);
    in(GroupBox7, EditConfigADPLLf0, 0.1, 0.5, 0.15, 0.3);
    in(GroupBox7, stConfigADPLLf0, 0.3, 0.5, 0.1, 0.3);
    in(GroupBox8, LabelADPLLPDType, 0.3, 0.05, 0.4, 0.15);
    in(GroupBox8, RadioGroupADPLLPD, 0.1, 0.3, 0.4, 0.5);
    in(GroupBox8, rbConfigADPLLExor, 0.15, 0.4, 0.2, 0.1);
    in(GroupBox8, rbConfigADPLLJK, 0.15, 0.6, 0.2, 0.1);
}

void ConfigDialog::ConnectHandlers() {
    Dialogs& d = services_.dialogs;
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
        {pdGroup_, rbConfigDPLLExor, p.ConfigDPLLExor},
        {pdGroup_, rbConfigDPLLJK, p.ConfigDPLLJK},
        {pdGroup_, rbConfigDPLLPFD, p.ConfigDPLLPFD},
        {lfGroup_, rbConfigPassiveLL, p.ConfigPassiveLL},
        {lfGroup_, rbConfigActiveLL, p.ConfigActiveLL},
        {lfGroup_, rbConfigActivePI, p.ConfigActivePI},
        {oscGroup_, rbConfigVCO, p.ConfigVCO},
        {oscGroup_, rbConfigVCOScaler, p.ConfigVCOScaler},
        {adpllPdGroup_, rbConfigADPLLExor, p.ConfigADPLLExor},
        {adpllPdGroup_, rbConfigADPLLJK, p.ConfigADPLLJK},
    };
    // An exclusive group refuses to uncheck its checked button, which a record with no flag
    // of a group set needs; exclusivity comes back once the buttons are set.
    for (QButtonGroup* g :
         {categoryGroup_, orderGroup_, pdGroup_, lfGroup_, oscGroup_, adpllPdGroup_})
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
    for (QButtonGroup* g :
         {categoryGroup_, orderGroup_, pdGroup_, lfGroup_, oscGroup_, adpllPdGroup_})
        g->setExclusive(true);

    const struct {
        QLineEdit* edit;
        int slot;
    } texts[] = {
        {EditConfigLDPLLf0, SlotLDPLLf0}, {EditConfigKd, SlotKd},
        {EditConfigPDSatP, SlotPDSatP},   {EditConfigPDSatN, SlotPDSatN},
        {EditConfigLFSatP, SlotLFSatP},   {EditConfigLFSatN, SlotLFSatN},
        {EditConfigK0, SlotK0},           {EditConfigN, SlotN},
        {EditConfigVCOSatP, SlotVCOSatP}, {EditConfigVCOSatN, SlotVCOSatN},
        {EditConfigADPLLf0, SlotADPLLf0}, {EditConfigUSupP, SlotUSupP},
        {EditConfigUSupN, SlotUSupN},
    };
    for (const auto& t : texts)
        t.edit->setText(QString::fromLatin1(p.ParamTexts[t.slot]));
}

void ConfigDialog::UpdateConfigControls() {
    const bool adpll = rbConfigADPLL->isChecked();
    Panel2->setVisible(!adpll);
    Panel3->setVisible(adpll);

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

    GroupBox4->setVisible(!rbConfigPLLOrder1->isChecked());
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

bool ConfigDialog::ReadConfigEntries() {
    PLLParams& p = services_.params;
    Dialogs& d = services_.dialogs;
    auto& t = p.ParamTexts;
    if (rbConfigADPLL->isChecked())
        return GetEditFloat(EditConfigADPLLf0, p.ADPLLf0, t[SlotADPLLf0], d);
    // Hidden edits are read like visible ones; the first failure stops the reading.
    return GetEditFloat(EditConfigLDPLLf0, p.LDPLLf0, t[SlotLDPLLf0], d) ||
           GetEditFloat(EditConfigKd, p.Kd, t[SlotKd], d) ||
           GetEditFloat(EditConfigPDSatP, p.PDSatP, t[SlotPDSatP], d) ||
           GetEditFloat(EditConfigPDSatN, p.PDSatN, t[SlotPDSatN], d) ||
           GetEditFloat(EditConfigLFSatP, p.LFSatP, t[SlotLFSatP], d) ||
           GetEditFloat(EditConfigLFSatN, p.LFSatN, t[SlotLFSatN], d) ||
           GetEditFloat(EditConfigK0, p.K0, t[SlotK0], d) ||
           GetEditUnsigned(EditConfigN, p.N, t[SlotN], d) ||
           GetEditFloat(EditConfigVCOSatP, p.VCOSatP, t[SlotVCOSatP], d) ||
           GetEditFloat(EditConfigVCOSatN, p.VCOSatN, t[SlotVCOSatN], d) ||
           GetEditFloat(EditConfigUSupP, p.USupP, t[SlotUSupP], d) ||
           GetEditFloat(EditConfigUSupN, p.USupN, t[SlotUSupN], d);
}

bool ConfigDialog::CheckConfigEntries() {
    const auto broken = CheckConfigRules(services_.params, rbConfigADPLL->isChecked());
    if (!broken)
        return false;
    ConfigError = *broken;
    return true;
}

void ConfigDialog::ShowConfigEntryError(int number) {
    const ConfigRule* rule = FindConfigRule(number);
    if (!rule)
        return;
    services_.dialogs.MessageBox(QString::fromLatin1(rule->message),
                                 QStringLiteral("Illegal entry"));
    auto* edit = findChild<QLineEdit*>(QString::fromLatin1(rule->focusEdit));
    if (!edit)
        return;
    switch (number) {
        case 3:
            if (!rbConfigLPLL->isChecked()) {
                EditConfigKd->show();
                stConfigKd->show();
            }
            break;
        case 7:
        case 8:
        case 9:
            // At order 1 the whole "LF Type" group is hidden; it is shown too so that the
            // offending value can be corrected where it is.
            GroupBox4->show();
            if (rbConfigPassiveLL->isChecked()) {
                edit->show();
                (number == 9 ? stConfigLFSatN : stConfigLFSatP)->show();
            }
            break;
        case 14:
            if (!rbConfigVCOScaler->isChecked()) {
                EditConfigN->show();
                stConfigN->show();
            }
            break;
        default:
            break;
    }
    FocusAndSelectAll(edit);
}

void ConfigDialog::ButtonConfigDoneClick() {
    StoreConfigFlags();
    if (ReadConfigEntries())
        return;
    if (CheckConfigEntries()) {
        ShowConfigEntryError(ConfigError);
        return;
    }
    accept();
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

}  // namespace pw
