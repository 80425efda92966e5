/*
 * Builds an entry form from the charge-pump item table and turns its contents into a record, a
 * design or a saved file. The constructor makes the controls, connects the buttons and ends with
 * LoadSettings, which fills them from the file. The dialog keeps no record of its own: between
 * actions the settings live only in the controls. ReadEntries is the gate for designing, saving
 * and opening the other windows, so each of them starts from a freshly read and checked record.
 * The map of edits by item key ties the table to the form when filling, reading and focusing a
 * faulty entry.
 */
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

#include <cctype>

#include "core/chargepump/ChargePumpChecks.h"
#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpSummary.h"
#include "core/design/DesignChecks.h"
#include "core/params/Convert.h"
#include "core/params/ParamFile.h"
#include "paint/Canvas.h"
#include "paint/ChargePumpPicture.h"
#include "platform/Dialogs.h"
#include "ui/common/EditEntry.h"
#include "ui/common/Guard.h"

namespace pw {

namespace {

constexpr const char* kCaption = "Charge-pump PLL";

// The items typed as numbers, in the file's order; the others are choices.
bool IsTyped(const std::string& key) {
    // An item that is not listed here gets a line edit in the constructor. A new choice item
    // therefore has to be added here as well as to the constructor, Fill and ReadEntries, which
    // name the choices one by one.
    return key != "kind" && key != "CPOrder" && key != "CPLockTolUnit" && key != "CPResistors" &&
           key != "CPCapacitors";
}

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// Each line gets its own "\n", the last one too; an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// The picture drawn into the label, or the reason it could not be.
void ShowPicture(QLabel* label, const std::optional<Picture>& picture, const std::string& error) {
    // Setting a text drops the label's previous pixmap, so an old picture does not stay beside the
    // reason.
    if (!picture) {
        label->setText(Text(error));
        return;
    }
    QImage image(picture->size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before anything is
    // painted.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is converted to a pixmap. The canvas
        // is declared after the painter it draws with, so it is destroyed first.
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
    setObjectName("ChargePumpDialog");
    setWindowTitle(QString::fromLatin1(kCaption));
    setModal(true);

    auto* top = new QVBoxLayout(this);
    selectedCheck = new QCheckBox(QStringLiteral("Work on the charge-pump PLL"), this);
    selectedCheck->setObjectName("selectedCheck");
    selectedCheck->setToolTip(Text(FindChargePumpItem("kind")->help));
    top->addWidget(selectedCheck);

    auto* columns = new QHBoxLayout;
    auto* form = new QFormLayout;
    // The key must be in the item table, as the result is dereferenced. The item texts are more
    // than labels: Fill selects by them and ReadEntries passes them to the item's setter, so they
    // must match the spelling the table uses.
    auto combo = [this](const char* name, const char* key, QStringList items) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->addItems(items);
        c->setToolTip(Text(FindChargePumpItem(key)->help));
        return c;
    };
    orderList = combo("orderList", "CPOrder", {"2", "3", "4"});
    lockUnitList = combo("lockUnitList", "CPLockTolUnit", {"Hz", "ppm"});
    resistorSeriesList = combo("resistorSeriesList", "CPResistors", {"E12", "E24", "E96"});
    capacitorSeriesList = combo("capacitorSeriesList", "CPCapacitors", {"E12", "E24", "E96"});
    // Rows follow the table's order. The combo boxes are made before this loop because it only
    // places them.
    for (const ChargePumpItem& item : ChargePumpItems()) {
        const std::string key = item.key;
        QWidget* field = nullptr;
        if (IsTyped(key)) {
            auto* e = new QLineEdit(this);
            // "CPPhaseMargin" -> "phaseMarginEdit"
            std::string name = key.substr(2) + "Edit";
            // Only the first letter is lowered. The cast to unsigned char is needed because
            // tolower is undefined for negative char values.
            name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
            e->setObjectName(Text(name));
            e->setToolTip(Text(item.help));
            // The map only refers to the edit; the dialog owns it as its parent.
            edits_[key] = e;
            field = e;
        } else if (key == "CPOrder") {
            field = orderList;
        } else if (key == "CPLockTolUnit") {
            field = lockUnitList;
        } else if (key == "CPResistors") {
            field = resistorSeriesList;
        } else if (key == "CPCapacitors") {
            field = capacitorSeriesList;
        }
        // "kind" leaves the field null and gets no row, since the check box above the form stands
        // for it. Labels drop the "CP" prefix: "CPOrder" becomes "Order".
        if (field != nullptr)
            form->addRow(Text(key.substr(2)), field);
    }
    columns->addLayout(form);
    designText = new QPlainTextEdit(this);
    designText->setObjectName("designText");
    designText->setReadOnly(true);
    designText->setMinimumWidth(420);
    designText->setMinimumHeight(200);
    auto* right = new QVBoxLayout;
    right->addWidget(designText, 1);
    schematicView = new QLabel(this);
    schematicView->setObjectName("schematicView");
    schematicView->setFixedSize(kChargePumpSchematicWidth / 2,
                                (kChargePumpSchematicHeight + 28) / 2);
    // Scaled contents stretch the pixmap to the label's fixed size without keeping its
    // proportions, so the label's size has to follow the picture's shape.
    schematicView->setScaledContents(true);
    bodeView = new QLabel(this);
    bodeView->setObjectName("bodeView");
    bodeView->setFixedSize(kChargePumpBodeWidth / 2, kChargePumpBodeHeight / 2);
    bodeView->setScaledContents(true);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(schematicView);
    pictures->addWidget(bodeView);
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
    designButton = button("designButton", "Design");
    bodeButton = button("bodeButton", "Bode...");
    bodeButton->setToolTip(QStringLiteral("The open and closed loop of the entries' design"));
    schematicButton = button("schematicButton", "Schematic...");
    schematicButton->setToolTip(
        QStringLiteral("The filter as built, its figures and spread over the tolerances"));
    buttons->addStretch(1);
    doneButton = button("doneButton", "Done");
    cancelButton = button("cancelButton", "Cancel");
    top->addLayout(buttons);

    connect(designButton, &QPushButton::clicked, this, Guarded(dialogs_, [this] { DesignLoop(); }));
    connect(doneButton, &QPushButton::clicked, this, Guarded(dialogs_, [this] { KeepSettings(); }));
    connect(bodeButton, &QPushButton::clicked, this, Guarded(dialogs_, [this] { OpenBode(); }));
    connect(schematicButton, &QPushButton::clicked, this,
            Guarded(dialogs_, [this] { OpenSchematic(); }));
    // Cancel goes straight to reject: no entry is read and nothing is saved.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // This must come last, since it writes into controls created above. A damaged file is thus
    // reported from within the constructor, before the dialog is shown.
    LoadSettings();
}

// Fill and ReadEntries walk the whole table and rely on the null result to pass over the choices.
QLineEdit* ChargePumpDialog::Edit(const std::string& key) const {
    const auto it = edits_.find(key);
    return it == edits_.end() ? nullptr : it->second;
}

void ChargePumpDialog::Fill(const ChargePumpRecord& r) {
    selectedCheck->setChecked(r.selected);
    for (const ChargePumpItem& item : ChargePumpItems()) {
        if (QLineEdit* e = Edit(item.key))
            e->setText(Text(item.get(r)));
    }
    // These combo boxes are not editable, so a text that matches no item leaves the selection as
    // it was.
    orderList->setCurrentText(Text(FindChargePumpItem("CPOrder")->get(r)));
    lockUnitList->setCurrentText(Text(FindChargePumpItem("CPLockTolUnit")->get(r)));
    resistorSeriesList->setCurrentText(ESeriesName(r.resistors));
    capacitorSeriesList->setCurrentText(ESeriesName(r.capacitors));
    // The design text and pictures belong to the entries just replaced, so they are emptied with
    // them.
    designText->clear();
    schematicView->clear();
    bodeView->clear();
}

void ChargePumpDialog::LoadSettings() {
    const ChargePumpLoad load = LoadChargePumpFile(paramsFile_);
    if (load.problem) {
        const std::filesystem::path file = ChargePumpFileOf(paramsFile_);
        QString where = Text(file.filename().string());
        // A line number of zero or less means the problem has no line, and the message then names
        // the file alone.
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
    // The record is used after a problem too, so the controls are filled in either case.
    Fill(load.record);
}

// A null `focus` is allowed: the cast then gives null as well, and only the message is shown.
void ChargePumpDialog::Refuse(const std::string& message, const char* caption, QWidget* focus) {
    // The boxes and the focus of every window's entries: a text that does not read is a format
    // error, a broken rule an illegal entry; the edit at fault gets its whole text selected.
    dialogs_.MessageBox(Text(message), QString::fromLatin1(caption));
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        FocusAndSelectAll(edit);
    else if (focus != nullptr)
        focus->setFocus();
}

// Starts from the defaults, so whatever the caller had in `r` is lost. Reading stops at the first
// failure, which leaves `r` partly filled; callers must drop it when the result is false.
bool ChargePumpDialog::ReadEntries(ChargePumpRecord& r) {
    r = DefaultChargePumpRecord();
    const auto set = [&](const std::string& key, const QString& text) {
        const ChargePumpItem* item = FindChargePumpItem(key);
        // The setter returns an error text, or nothing on success. Blanks around the entry are
        // trimmed first.
        if (auto e = item->set(r, text.trimmed().toStdString())) {
            QWidget* focus = Edit(key);
            // The message names the entry as its row label does: "CPIcp" is reported as "Icp:
            // ...", while "kind" has no prefix to cut. For a choice, Edit gives null and no
            // control is focused.
            Refuse(key.substr(key == "kind" ? 0 : 2) + ": " + *e, kFormatErrorCaption, focus);
            return false;
        }
        return true;
    };
    if (!set("kind",
             selectedCheck->isChecked() ? QStringLiteral("chargepump") : QStringLiteral("voltage")))
        return false;
    for (const ChargePumpItem& item : ChargePumpItems()) {
        // The null test comes first, so choices are skipped here and read by name below.
        if (QLineEdit* e = Edit(item.key); e != nullptr && !set(item.key, e->text()))
            return false;
    }
    if (!set("CPOrder", orderList->currentText()) ||
        !set("CPLockTolUnit", lockUnitList->currentText()) ||
        !set("CPResistors", resistorSeriesList->currentText()) ||
        !set("CPCapacitors", capacitorSeriesList->currentText()))
        return false;
    // The rules run only once every control has been read, so they see the complete settings
    // instead of a mix of entries and defaults.
    if (auto rule = CheckChargePumpSettings(r.settings)) {
        QWidget* focus = Edit(rule->key);
        // The order is a combo box, for which Edit returns null, so its focus is picked by hand.
        if (std::string(rule->key) == "CPOrder")
            focus = orderList;
        Refuse(rule->message, kIllegalEntryCaption, focus);
        return false;
    }
    return true;
}

// Works on a local record and saves nothing. The text is gathered in order: settings, constants,
// designed parts and their figures, then the same for the rounded parts.
void ChargePumpDialog::DesignLoop() {
    ChargePumpRecord r;
    if (!ReadEntries(r))
        return;
    const ChargePumpDesign d = DesignChargePump(r.settings);
    if (!d.ok) {
        designText->setPlainText(Text("No design: " + d.error));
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
    // Rounding to the chosen series can give nothing; the text then ends with the designed loop.
    if (const auto built = RoundParts(d.parts, r.resistors, r.capacitors)) {
        lines.push_back(std::string("built from resistors ") + ESeriesName(r.resistors) +
                        ", capacitors " + ESeriesName(r.capacitors) + ":");
        for (const ChargePumpPartRow& p : ChargePumpPartRows(*built))
            lines.push_back("  " + ChargePumpPartLine(p));
        std::string error;
        // ShowPicture takes `error` by reference and reads it only in its body, after the picture
        // call has filled it, so the order in which the arguments are evaluated does not matter.
        ShowPicture(schematicView, ChargePumpSchematicPicture(*built, error), error);
        error.clear();
        // The curves are those of the designed parts, while the schematic above shows the rounded
        // ones.
        ShowPicture(bodeView, ChargePumpBodePicture(d.parts, r.settings, {}, error), error);
        // The figures are worked out again from the rounded parts against the same settings. This
        // can fail although the design succeeded, and then only this section says so.
        const ChargePumpFigures f = FiguresOfParts(*built, r.settings);
        if (f.ok) {
            for (const std::string& l : ChargePumpFigureLines(f, r.settings))
                lines.push_back("  " + l);
        } else {
            lines.push_back("  the loop as built gives no figures: " + f.error);
        }
    }
    designText->setPlainText(Text(Joined(lines)));
}

void ChargePumpDialog::KeepSettings() {
    ChargePumpRecord r;
    if (!ReadEntries(r))
        return;
    // The save returns an error text, or nothing on success. The dialog is accepted only after a
    // successful save, so a refused entry or a failed write leaves it open with the entries
    // intact.
    if (auto e = SaveChargePumpFile(r, paramsFile_)) {
        dialogs_.MessageBox(Text(*e), QString::fromLatin1(kCaption));
        return;
    }
    accept();
}

void ChargePumpDialog::OpenBode() {
    ChargePumpRecord r;
    // The handler is tested first, so without one no entry is read and no message appears. It
    // receives a reference to a local record and must copy what it needs after returning.
    if (openBode_ && ReadEntries(r))
        openBode_(r);
}

void ChargePumpDialog::OpenSchematic() {
    ChargePumpRecord r;
    // The window opens on the entries as they stand, which need not have been saved with "Done".
    if (openSchematic_ && ReadEntries(r))
        openSchematic_(r);
}

}  // namespace pw
