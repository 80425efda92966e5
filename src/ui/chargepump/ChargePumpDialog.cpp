#include "ui/chargepump/ChargePumpDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/params/ParamFile.h"
#include "paint/Canvas.h"
#include "paint/ChargePumpPicture.h"
#include "platform/Dialogs.h"
#include "ui/common/Guard.h"

namespace pw {

namespace {

constexpr const char* kCaption = "Charge-pump PLL";

// The items typed as numbers, in the file's order; the others are choices.
bool IsTyped(const std::string& key) {
    return key != "kind" && key != "CPOrder" && key != "CPLockTolUnit" && key != "CPResistors" &&
           key != "CPCapacitors";
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The picture drawn into the label, or the reason it could not be.
void ShowPicture(QLabel* label, const std::optional<Picture>& picture, const std::string& error) {
    if (!picture) {
        label->setText(Text(error));
        return;
    }
    QImage image(picture->size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Canvas canvas(painter);
        picture->paint(canvas);
    }
    label->setPixmap(QPixmap::fromImage(image));
}

}  // namespace

ChargePumpDialog::ChargePumpDialog(Dialogs& dialogs, std::filesystem::path paramsFile,
                                   QWidget* parent)
    : QDialog(parent), dialogs_(dialogs), paramsFile_(std::move(paramsFile)) {
    setObjectName("ChargePumpForm");
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    cbChargePumpSelected = new QCheckBox(QStringLiteral("Work on the charge-pump PLL"), this);
    cbChargePumpSelected->setObjectName("cbChargePumpSelected");
    cbChargePumpSelected->setToolTip(Text(FindChargePumpItem("kind")->help));
    top->addWidget(cbChargePumpSelected);

    auto* columns = new QHBoxLayout;
    auto* form = new QFormLayout;
    auto combo = [this](const char* name, const char* key, QStringList items) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems(items);
        c->setToolTip(Text(FindChargePumpItem(key)->help));
        return c;
    };
    cbChargePumpOrder = combo("cbChargePumpOrder", "CPOrder", {"2", "3", "4"});
    cbChargePumpLockUnit = combo("cbChargePumpLockUnit", "CPLockTolUnit", {"Hz", "ppm"});
    cbChargePumpResistors = combo("cbChargePumpResistors", "CPResistors", {"E12", "E24", "E96"});
    cbChargePumpCapacitors = combo("cbChargePumpCapacitors", "CPCapacitors", {"E12", "E24", "E96"});
    for (const ChargePumpItem& item : ChargePumpItems()) {
        const std::string key = item.key;
        QWidget* field = nullptr;
        if (IsTyped(key)) {
            auto* e = new QLineEdit(this);
            e->setObjectName(Text("EditChargePump" + key.substr(2)));
            e->setToolTip(Text(item.help));
            edits_[key] = e;
            field = e;
        } else if (key == "CPOrder") {
            field = cbChargePumpOrder;
        } else if (key == "CPLockTolUnit") {
            field = cbChargePumpLockUnit;
        } else if (key == "CPResistors") {
            field = cbChargePumpResistors;
        } else if (key == "CPCapacitors") {
            field = cbChargePumpCapacitors;
        }
        if (field != nullptr)
            form->addRow(Text(key.substr(2)), field);
    }
    columns->addLayout(form);
    MemoChargePumpDesign = new QPlainTextEdit(this);
    MemoChargePumpDesign->setObjectName("MemoChargePumpDesign");
    MemoChargePumpDesign->setReadOnly(true);
    MemoChargePumpDesign->setMinimumWidth(420);
    auto* right = new QVBoxLayout;
    right->addWidget(MemoChargePumpDesign, 1);
    ImageChargePumpSchematic = new QLabel(this);
    ImageChargePumpSchematic->setObjectName("ImageChargePumpSchematic");
    ImageChargePumpSchematic->setFixedSize(kChargePumpSchematicWidth / 2,
                                           (kChargePumpSchematicHeight + 28) / 2);
    ImageChargePumpSchematic->setScaledContents(true);
    ImageChargePumpBode = new QLabel(this);
    ImageChargePumpBode->setObjectName("ImageChargePumpBode");
    ImageChargePumpBode->setFixedSize(kChargePumpBodeWidth / 2, kChargePumpBodeHeight / 2);
    ImageChargePumpBode->setScaledContents(true);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(ImageChargePumpSchematic);
    pictures->addWidget(ImageChargePumpBode);
    right->addLayout(pictures);
    columns->addLayout(right, 1);
    top->addLayout(columns);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    ButtonChargePumpDesign = button("ButtonChargePumpDesign", "Design");
    buttons->addStretch(1);
    ButtonChargePumpDone = button("ButtonChargePumpDone", "Done");
    ButtonChargePumpCancel = button("ButtonChargePumpCancel", "Cancel");
    top->addLayout(buttons);

    connect(ButtonChargePumpDesign, &QPushButton::clicked, this,
            Guarded(dialogs_, [this] { ButtonChargePumpDesignClick(); }));
    connect(ButtonChargePumpDone, &QPushButton::clicked, this,
            Guarded(dialogs_, [this] { ButtonChargePumpDoneClick(); }));
    connect(ButtonChargePumpCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadChargePumpDialog();
}

QLineEdit* ChargePumpDialog::Edit(const std::string& key) const {
    const auto it = edits_.find(key);
    return it == edits_.end() ? nullptr : it->second;
}

void ChargePumpDialog::Fill(const ChargePumpRecord& r) {
    cbChargePumpSelected->setChecked(r.selected);
    for (const ChargePumpItem& item : ChargePumpItems()) {
        if (QLineEdit* e = Edit(item.key))
            e->setText(Text(item.get(r)));
    }
    cbChargePumpOrder->setCurrentText(Text(FindChargePumpItem("CPOrder")->get(r)));
    cbChargePumpLockUnit->setCurrentText(Text(FindChargePumpItem("CPLockTolUnit")->get(r)));
    cbChargePumpResistors->setCurrentText(ESeriesName(r.resistors));
    cbChargePumpCapacitors->setCurrentText(ESeriesName(r.capacitors));
    MemoChargePumpDesign->clear();
    ImageChargePumpSchematic->clear();
    ImageChargePumpBode->clear();
}

void ChargePumpDialog::LoadChargePumpDialog() {
    const ChargePumpLoad load = LoadChargePumpFile(paramsFile_);
    if (load.problem) {
        const std::filesystem::path file = ChargePumpFileOf(paramsFile_);
        QString where = Text(file.filename().string());
        if (load.problem->line > 0)
            where += QStringLiteral(", line %1").arg(load.problem->line);
        // "Done" replaces the file: keep what the user had in it first.
        const KeptCopy kept = KeepDamagedFile(file);
        const QString keptText =
            kept.path.empty()
                ? QStringLiteral(" The damaged file could not be kept (%1).").arg(Text(kept.error))
                : QStringLiteral(" The damaged file was kept as %1; the defaults are shown.")
                      .arg(Text(kept.path.filename().string()));
        dialogs_.MessageBox(where + QStringLiteral(": ") + Text(load.problem->message) +
                                QLatin1Char('.') + keptText,
                            QString::fromLatin1(kCaption));
    }
    Fill(load.record);
}

void ChargePumpDialog::Refuse(const std::string& message, QWidget* focus) {
    dialogs_.MessageBox(Text(message), QStringLiteral("Illegal entry"));
    if (focus != nullptr)
        focus->setFocus();
}

bool ChargePumpDialog::ReadChargePumpEntries(ChargePumpRecord& r) {
    r = DefaultChargePumpRecord();
    const auto set = [&](const std::string& key, const QString& text) {
        const ChargePumpItem* item = FindChargePumpItem(key);
        if (auto e = item->set(r, text.trimmed().toStdString())) {
            QWidget* focus = Edit(key);
            Refuse(key.substr(key == "kind" ? 0 : 2) + ": " + *e, focus);
            return false;
        }
        return true;
    };
    if (!set("kind", cbChargePumpSelected->isChecked() ? QStringLiteral("chargepump")
                                                       : QStringLiteral("voltage")))
        return false;
    for (const ChargePumpItem& item : ChargePumpItems()) {
        if (QLineEdit* e = Edit(item.key); e != nullptr && !set(item.key, e->text()))
            return false;
    }
    if (!set("CPOrder", cbChargePumpOrder->currentText()) ||
        !set("CPLockTolUnit", cbChargePumpLockUnit->currentText()) ||
        !set("CPResistors", cbChargePumpResistors->currentText()) ||
        !set("CPCapacitors", cbChargePumpCapacitors->currentText()))
        return false;
    if (auto rule = CheckChargePumpSettings(r.settings)) {
        QWidget* focus = Edit(rule->key);
        if (std::string(rule->key) == "CPOrder")
            focus = cbChargePumpOrder;
        Refuse(rule->message, focus);
        return false;
    }
    return true;
}

void ChargePumpDialog::ButtonChargePumpDesignClick() {
    ChargePumpRecord r;
    if (!ReadChargePumpEntries(r))
        return;
    const ChargePumpDesign d = DesignChargePump(r.settings);
    if (!d.ok) {
        MemoChargePumpDesign->setPlainText(Text("No design: " + d.error));
        return;
    }
    std::vector<std::string> lines = ChargePumpSettingLines(r);
    for (const std::string& l : ChargePumpConstantLines(d.constants))
        lines.push_back(l);
    lines.push_back("designed parts:");
    for (const ChargePumpPartRow& p : ChargePumpPartRows(d.parts))
        lines.push_back("  " + ChargePumpPartLine(p));
    for (const std::string& l : ChargePumpFigureLines(d.figures, r.settings))
        lines.push_back(l);
    if (const auto built = RoundParts(d.parts, r.resistors, r.capacitors)) {
        lines.push_back(std::string("built from resistors ") + ESeriesName(r.resistors) +
                        ", capacitors " + ESeriesName(r.capacitors) + ":");
        for (const ChargePumpPartRow& p : ChargePumpPartRows(*built))
            lines.push_back("  " + ChargePumpPartLine(p));
        std::string error;
        ShowPicture(ImageChargePumpSchematic, ChargePumpSchematicPicture(*built, error), error);
        error.clear();
        ShowPicture(ImageChargePumpBode, ChargePumpBodePicture(d.parts, r.settings, {}, error),
                    error);
        const ChargePumpFigures f = FiguresOfParts(*built, r.settings);
        if (f.ok) {
            for (const std::string& l : ChargePumpFigureLines(f, r.settings))
                lines.push_back("  " + l);
        } else {
            lines.push_back("  the loop as built gives no figures: " + f.error);
        }
    }
    MemoChargePumpDesign->setPlainText(Text(Joined(lines)));
}

void ChargePumpDialog::ButtonChargePumpDoneClick() {
    ChargePumpRecord r;
    if (!ReadChargePumpEntries(r))
        return;
    if (auto e = SaveChargePumpFile(r, paramsFile_)) {
        dialogs_.MessageBox(Text(*e), QString::fromLatin1(kCaption));
        return;
    }
    accept();
}

}  // namespace pw
