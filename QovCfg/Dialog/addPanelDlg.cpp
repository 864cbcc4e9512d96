/*
 * Collects the id, types and texts of a new or existing panel and hands them back as one
 * PanelInfo. The ids in use must be passed in before initUI, which picks the mode and fills the
 * combos. From then on the sub type's slot selects the matching family, and for a new panel a
 * change of id or sub type also rewrites both texts. OK accepts only when there is an id and both
 * texts pass the character check.
 */
#include "addPanelDlg.h"
#include "ui_addPanelDlg.h"

#include "COM/PanelFamily.h"
#include "UI/ForbiddenCharCheck.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTextCursor>

namespace {
const int kMaxPanelId = 240;
const int kMaxTextLength = 100;
}

addPanelDlg::addPanelDlg(QWidget* parent) : QDialog(parent), ui(new Ui::addPanelDlg)
{
    ui->setupUi(this);
    for (int type : {int(CONTROLLER_VelaN), int(CONTROLLER_Lumo8), int(Lumox_LPCB)})
        m_mapPanelType.insert(type, PanelFamily::name(type));
    // Lumox panels and repeaters are two sub types of the one family Lumox_LPCB; the other two sub
    // types reuse their family's value as key.
    m_mapPanelName.insert(Lumox_Panel, tr("Lumox Fire panel"));
    m_mapPanelName.insert(Lumox_Repeater, tr("Repeater panel"));
    m_mapPanelName.insert(CONTROLLER_VelaN, tr("Vela Fire panel"));
    m_mapPanelName.insert(CONTROLLER_Lumo8, tr("Lumo8 panel"));
    // Names are one line: Enter types no line break.
    ui->textEditPanelName->installEventFilter(this);
    ui->textEditPanelDes->installEventFilter(this);
}

addPanelDlg::~addPanelDlg()
{
    delete ui;
}

void addPanelDlg::invokeExistedPanelIds(QStringList ids)
{
    m_listExistedIds = ids;
}

void addPanelDlg::useListView(QComboBox* combo)
{
    combo->setView(new QListView(combo));
}

void addPanelDlg::initUI(eumDlgType type, PanelInfo* info)
{
    if (type == DT_NEW)
        initNew();
    else if (type == DT_MODIFY && info)
        initModify(*info);
}

// The free ids 1 to 240, and `keep` (0: none) although it is in use.
void addPanelDlg::fillIds(int keep)
{
    // Ids start at 1, so a keep of 0 matches none. With 1, 2 and 5 in use the list runs 3, 4, 6
    // and on; with keep 5 it runs 3, 4, 5, 6.
    for (int id = 1; id <= kMaxPanelId; ++id) {
        const QString text = QString::number(id);
        if (id == keep || !m_listExistedIds.contains(text))
            ui->cmbPanelId->addItem(text);
    }
}

// The combo slots run while the combos fill: the sub type sets the family,
// the name and the description.
void addPanelDlg::initNew()
{
    setWindowTitle(tr("Add Panel"));
    for (QComboBox* combo : {ui->cmbPanelId, ui->cmbPanelType, ui->cmbsubPanelType})
        useListView(combo);
    fillIds(0);
    if (ui->cmbPanelId->count() == 0)
        showNoFreeId();
    // The families go in before the sub types: the first sub type added becomes current at once,
    // and its slot can select only a family the combo already holds.
    for (auto it = m_mapPanelType.constBegin(); it != m_mapPanelType.constEnd(); ++it)
        ui->cmbPanelType->addItem(it.value(), it.key());
    // Locked for the user only; the sub type's slot still changes it.
    ui->cmbPanelType->setEnabled(false);
    for (auto it = m_mapPanelName.constBegin(); it != m_mapPanelName.constEnd(); ++it)
        ui->cmbsubPanelType->addItem(it.value(), it.key());
}

// The panel keeps its family and sub type; its id may change to a free one.
void addPanelDlg::initModify(const PanelInfo& info)
{
    setWindowTitle(tr("Rename Panel"));
    // Set before the ids are filled, so that the id slot returns early.
    m_bModify = true;
    for (QComboBox* combo : {ui->cmbPanelId, ui->cmbPanelType, ui->cmbsubPanelType})
        useListView(combo);
    fillIds(info.id);
    ui->cmbPanelId->setCurrentText(QString::number(info.id));
    ui->cmbPanelType->addItem(m_mapPanelType.value(info.type), int(info.type));
    ui->cmbPanelType->setEnabled(false);
    ui->cmbsubPanelType->addItem(m_mapPanelName.value(info.machineType), int(info.machineType));
    ui->cmbsubPanelType->setEnabled(false);
    // Last: the combo slots wrote the defaults while the combos filled.
    ui->textEditPanelName->setPlainText(info.name);
    ui->textEditPanelDes->setPlainText(info.description);
}

PanelInfo addPanelDlg::getPanelInfo()
{
    PanelInfo info;
    // Both types come from the item data, so the wording of the labels does not matter.
    info.type = static_cast<eumControllerType>(ui->cmbPanelType->currentData().toInt());
    info.machineType = static_cast<uchar>(ui->cmbsubPanelType->currentData().toInt());
    info.id = ui->cmbPanelId->currentText().toInt(nullptr, 10);
    info.name = ui->textEditPanelName->toPlainText();
    info.description = ui->textEditPanelDes->toPlainText();
    return info;
}

// Replaces whatever was typed before. Id 3 with the sub type "Repeater panel" gives that text as
// name and "3-Repeater panel" as description.
void addPanelDlg::setDefaultTexts(const QString& id, const QString& subType)
{
    ui->textEditPanelName->setPlainText(subType);
    ui->textEditPanelDes->setPlainText(id + QLatin1Char('-') + subType);
}

void addPanelDlg::on_cmbPanelId_currentTextChanged(const QString& text)
{
    // Only a new panel takes the default texts of its id.
    if (m_bModify)
        return;
    setDefaultTexts(text, ui->cmbsubPanelType->currentText());
}

void addPanelDlg::on_cmbsubPanelType_currentTextChanged(const QString& text)
{
    setDefaultTexts(ui->cmbPanelId->currentText(), text);
    // A sub type outside these cases leaves the family as it is.
    switch (ui->cmbsubPanelType->currentData().toInt()) {
    case Lumox_Panel:
    case Lumox_Repeater:
        ui->cmbPanelType->setCurrentText(m_mapPanelType.value(Lumox_LPCB));
        break;
    case CONTROLLER_VelaN:
        ui->cmbPanelType->setCurrentText(m_mapPanelType.value(CONTROLLER_VelaN));
        break;
    case CONTROLLER_Lumo8:
        ui->cmbPanelType->setCurrentText(m_mapPanelType.value(CONTROLLER_Lumo8));
        break;
    default:
        break;
    }
}

// Typed or pasted text is cut to the limit; the cursor stays at the end.
void addPanelDlg::limitLength(QTextEdit* edit)
{
    const QString text = edit->toPlainText();
    if (text.size() <= kMaxTextLength)
        return;
    // This fires textChanged again; the nested call finds 100 characters and returns, which ends
    // the recursion.
    edit->setPlainText(text.left(kMaxTextLength));
    edit->moveCursor(QTextCursor::End);
}

// Runs for texts set from code too: a stored name over 100 characters is cut as soon as initModify
// shows it.
void addPanelDlg::on_textEditPanelName_textChanged()
{
    limitLength(ui->textEditPanelName);
}

void addPanelDlg::on_textEditPanelDes_textChanged()
{
    limitLength(ui->textEditPanelDes);
}

// Every id is in use: a panel with id 0 would be stored.
void addPanelDlg::showNoFreeId()
{
    auto* label = new QLabel(tr("All %1 panel ids are in use: no panel can be added.").arg(kMaxPanelId), this);
    label->setObjectName(QStringLiteral("labelNoFreeId"));
    label->setWordWrap(true);
    ui->gridLayout->addWidget(label, ui->gridLayout->rowCount(), 0, 1, 2);
    ui->btnOk->setEnabled(false);
}

bool addPanelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows the key before the text edit sees it; Key_Enter is the one on
        // the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void addPanelDlg::on_btnOk_clicked()
{
    if (ui->cmbPanelId->count() == 0)
        return;
    // A refused name skips the description's check; either refusal keeps the dialog open.
    if (refuseForbiddenChars(ui->textEditPanelName->toPlainText())
        || refuseForbiddenChars(ui->textEditPanelDes->toPlainText()))
        return;
    accept();
}

void addPanelDlg::on_btnCancel_clicked()
{
    reject();
}
