/*
 * Edits the cells of a table column through a line edit, a drop-down or an editable drop-down with
 * a history, chosen by the kind in m_nComBoxType. The view calls createEditor(), setEditorData()
 * and setModelData() in turn; the last checks the input in editedValue() and writes it to every
 * selected cell of the column. Refused input is kept and loaded again when the same cell is next
 * edited. step() numbers a selection upward or downward and writes only after the whole run has
 * passed its checks. Choices may come from a source that is read on first use, so callers outside
 * the editor path should ask kind(), texts() and items() rather than the fields.
 */
#include "qdelegatecombox.h"

#include "COM/CGlobal.h"
#include "COM/TextRules.h"
#include "COM/ZoneNumber.h"
#include "UI/Delegate/OfferedValues.h"
#include "UI/ForbiddenCharCheck.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace {
const int kDynamicLimit = 100;      // texts kept in the history
const int kDynamicBytes = 40;       // bytes of a dynamic text in the panels' character set
// The default maximum of QLineEdit, so in effect no limit.
const int kLineEditMax = 32767;
// Set on a drop-down when the user activates an entry.
const char* const kChosen = "qovChosen";

// Only ASCII digits count, unlike QChar::isDigit(), so that a run found with it can be parsed by
// toLongLong().
bool isDecimal(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Prefix, the number zero-padded to the width of the split's number, suffix.
QString numbered(const QStringList& parts, qlonglong number)
{
    // "Zone", "007", "A" with number 8 gives "Zone008A". The width is a minimum: 10000 in a width
    // of 4 keeps all five digits.
    return parts.at(0) + QStringLiteral("%1").arg(number, parts.at(1).size(), 10, QLatin1Char('0')) + parts.at(2);
}
} // namespace

// Starts as CBTYPE_UNUSERD, which opens no editor until a changeParam() sets another kind.
QDelegateCombox::QDelegateCombox(QObject* parent)
    : QStyledItemDelegate(parent)
{
    InitDelegateCombox(qobject_cast<QWidget*>(parent), {}, {}, CBTYPE_UNUSERD, false);
}

QDelegateCombox::QDelegateCombox(QWidget* parent, int nComBoxType)
    : QStyledItemDelegate(parent)
{
    InitDelegateCombox(parent, {}, {}, nComBoxType, false);
}

QDelegateCombox::QDelegateCombox(QWidget* parent, const QStringList& strTextList, int nComBoxType)
    : QStyledItemDelegate(parent)
{
    InitDelegateCombox(parent, strTextList, {}, nComBoxType, false);
}

QDelegateCombox::QDelegateCombox(QWidget* parent, const QStringList& strTextList, const QStringList& strItemList,
                                 int nComBoxType)
    : QStyledItemDelegate(parent)
{
    InitDelegateCombox(parent, strTextList, strItemList, nComBoxType, true);
}

QDelegateCombox::QDelegateCombox(QWidget* parent, const QStringList& strTextList, const QStringList& strItemList,
                                 QMap<QString, QString> imageDir)
    : QStyledItemDelegate(parent)
{
    InitDelegateCombox(parent, strTextList, strItemList, CBTYPE_IMAGE, true);
    m_imageDir = imageDir;
}

QDelegateCombox::QDelegateCombox(QWidget* parent, const QStringList& strTextList, QMap<QString, QString> imageDir)
    : QStyledItemDelegate(parent)
{
    InitDelegateCombox(parent, strTextList, {}, CBTYPE_IMAGE, false);
    m_imageDir = imageDir;
}

QDelegateCombox::~QDelegateCombox() = default;

void QDelegateCombox::InitDelegateCombox(QWidget* parent, const QStringList& strTextList,
                                         const QStringList& strItemList, int nComBoxType, bool bInserted)
{
    m_nComBoxType = nComBoxType;
    // Null when the parent is not a table view; selection() is then empty and writeSelection()
    // writes nothing.
    m_pTableView = qobject_cast<QTableView*>(parent); // a QTableWidget counts
    m_strTextList.append(strTextList);
    m_strDesp.clear();
    m_nStep = 1;
    m_nSpacing = 1;
    m_nCount = -1;
    // Without a list from the caller, the item values are derived from the texts.
    m_strItemList.append(bInserted ? strItemList : itemsOf(strTextList));
}

QStringList QDelegateCombox::itemsOf(const QStringList& texts)
{
    QStringList items;
    for (const QString& text : texts)
        items << text.section(QLatin1Char('-'), 0, 0); // "1-Re-sound" gives "1"
    return items;
}

// CBTYPE_NOCHANGE lets a changeParam() replace the lists while the kind stays.
void QDelegateCombox::setKind(int nComBoxType)
{
    if (nComBoxType != CBTYPE_NOCHANGE)
        m_nComBoxType = nComBoxType;
}

// Only stores the source; it is called by loadChoices() the first time the kind, texts or items
// are needed.
void QDelegateCombox::setChoiceSource(ChoiceSource source)
{
    m_choiceSource = std::move(source);
}

void QDelegateCombox::loadChoices() const
{
    if (!m_choiceSource)
        return;
    // Loading is a delayed initialisation behind const accessors, hence the cast.
    auto* self = const_cast<QDelegateCombox*>(this);
    const ChoiceSource source = std::move(self->m_choiceSource);
    // Cleared before the call, so the source runs once even if it fails, and a call back into
    // kind() or texts() from within it does not start it again.
    self->m_choiceSource = nullptr;
    QStringList texts, values;
    if (!source(&texts, &values)) {
        // Nothing read: the column keeps what is stored, offering nothing.
        self->m_nComBoxType = CBTYPE_UNUSERD;
        return;
    }
    self->m_strTextList = texts;
    self->m_strItemList = values;
}

int QDelegateCombox::kind() const
{
    loadChoices();
    return m_nComBoxType;
}

const QStringList& QDelegateCombox::texts() const
{
    loadChoices();
    return m_strTextList;
}

const QStringList& QDelegateCombox::items() const
{
    loadChoices();
    return m_strItemList;
}

void QDelegateCombox::changeParam(int nComBoxType)
{
    m_nComBoxType = nComBoxType;
}

void QDelegateCombox::changeParam(const QStringList& strTextList, int nComBoxType)
{
    setKind(nComBoxType);
    m_strTextList = strTextList;
    m_strItemList = itemsOf(strTextList);
}

void QDelegateCombox::changeParam(const QStringList& strTextList, const QStringList& strItemList, int nComBoxType)
{
    setKind(nComBoxType);
    m_strTextList = strTextList;
    m_strItemList = strItemList;
}

void QDelegateCombox::changeParam(const QStringList& strTextList, const QStringList& strItemList,
                                  QMap<QString, QString> imageDir, int nComBoxType)
{
    setKind(nComBoxType);
    m_strTextList = strTextList;
    m_strItemList = strItemList;
    m_imageDir = imageDir;
}

// Returns null for an unused column, so that the view opens no editor. The const_cast is needed
// because connect() and installEventFilter() take a non-const object.
QWidget* QDelegateCombox::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto* self = const_cast<QDelegateCombox*>(this);
    QWidget* editor = nullptr;
    // Must come before the kind is tested, as a failed load changes it to CBTYPE_UNUSERD.
    loadChoices();
    if (m_nComBoxType == CBTYPE_UNUSERD)
        return nullptr;

    // EDITTEXT is compared as the whole kind: combined with a list kind it leads to an editable
    // drop-down further down, not to a plain line.
    if (m_nComBoxType == CBTYPE_EDITTEXT || has(CBTYPE_EDITNUMBER)) {
        auto* line = new QLineEdit(parent);
        if (has(CBTYPE_EDITNUMBER))
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,6}")), line));
        // -1 means no limit. A panel text is not limited either, because its length is judged on
        // commit, where the user is told the reason.
        line->setMaxLength(m_nCount == -1 || m_nTextField >= 0 ? kLineEditMax : m_nCount);
        editor = line;
    } else if (m_nComBoxType != CBTYPE_DYNAMIC && m_strTextList.isEmpty()) {
        editor = new QLabel(parent); // nothing to choose from: read-only placeholder
    } else {
        auto* combo = new QComboBox(parent);
        combo->setView(new QListView(combo));
        if (m_nComBoxType == CBTYPE_DYNAMIC) {
            // Runs on each change of the text, but for this kind the slot only remembers the text
            // and closes nothing.
            connect(combo, &QComboBox::editTextChanged, self, &QDelegateCombox::commitAndCloseEditor);
            // The history is updated when the editor is gone, by which time the commit has been
            // made and the cell shows whether the text was stored.
            connect(combo, &QObject::destroyed, self, &QDelegateCombox::addStringToList);
        } else {
            connect(combo, &QComboBox::textActivated, self, &QDelegateCombox::commitAndCloseEditor);
        }
        if (has(CBTYPE_EDITTEXT)) {
            combo->setEditable(true);
            auto* line = new QLineEdit(combo);
            // A panel text is measured when it is committed: a paste is
            // never cut without a word.
            line->setMaxLength(m_nTextField >= 0 ? kLineEditMax : kDynamicBytes);
            combo->setLineEdit(line);
        }
        if (has(CBTYPE_NORMAL)) {
            combo->clear();
            // Texts and item values are paired by position; value(i) gives an empty string where
            // the second list is shorter, not an out-of-range access.
            for (int i = 0; i < m_strTextList.size(); ++i)
                combo->addItem(m_strTextList.at(i), m_strItemList.value(i));
            combo->setCurrentText(index.data(Qt::DisplayRole).toString());
        } else if (has(CBTYPE_IMAGE)) {
            // Here the item values lead: an item without a picture gets an empty icon, one without
            // a text an empty text.
            for (int i = 0; i < m_strItemList.size(); ++i) {
                const QString& item = m_strItemList.at(i);
                const QIcon icon = m_imageDir.contains(item) ? QIcon(m_imageDir.value(item)) : QIcon();
                combo->addItem(icon, m_strTextList.value(i), item);
            }
        }
        editor = combo;
    }
    // Sends the editor's key and focus events through eventFilter(), which commits on Enter or
    // loss of focus.
    editor->installEventFilter(self);
    return editor;
}

void QDelegateCombox::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (m_nComBoxType == CBTYPE_UNUSERD || qobject_cast<QLabel*>(editor))
        return;
    const QString stored = index.data(Qt::DisplayRole).toString();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(textToLoad(index, stored));
        return;
    }
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    if (!combo->isEditable()) {
        showStoredValue(combo, stored);
        return;
    }
    // The stored text heads the list unless the history already has it, so it never appears twice.
    if (m_nComBoxType == CBTYPE_DYNAMIC) {
        combo->clear();
        if (!m_strDynamicList.contains(stored))
            combo->addItem(stored);
        combo->addItems(m_strDynamicList);
        // Remembered for addStringToList(), which runs after the editor is destroyed. It is a
        // persistent index, so it follows the cell if rows are moved.
        m_editedCell = index;
    }
    combo->setCurrentText(textToLoad(index, stored));
}

// Selects the entry that stands for the stored value. The searches go from the displayed text to
// the item value, and the first hit wins; MatchFixedString ignores letter case.
void QDelegateCombox::showStoredValue(QComboBox* combo, const QString& stored) const
{
    // The cell may show its entry's text in other letter case ("0-Off" for
    // "0-off") or padded ("   On"), or show the entry's item value ("000000"
    // for "Undefined", "7" for "007"): that entry is the stored value.
    int entry = combo->findText(stored, Qt::MatchFixedString);
    if (entry < 0)
        entry = combo->findText(stored.trimmed(), Qt::MatchFixedString);
    if (entry < 0)
        entry = combo->findData(stored, Qt::UserRole);
    // The entry made here has no UserRole data, which is how editedValue() knows it is not a
    // choice. A later call finds it by that mark at position 0 and renames it, so such entries do
    // not pile up.
    if (entry < 0) {
        // Not one of the entries (a zone the list stops before, a model the
        // settings lack): shown as it is, without an item value.
        if (combo->count() > 0 && !combo->itemData(0, Qt::UserRole).isValid())
            combo->setItemText(0, stored);
        else
            combo->insertItem(0, stored);
        entry = 0;
    }
    combo->setCurrentIndex(entry);
}

// Hands out the refused text once and only for its own cell, then forgets it; the next opening
// shows the stored value again.
QString QDelegateCombox::textToLoad(const QModelIndex& index, const QString& stored) const
{
    if (!m_refusedCell.isValid() || m_refusedCell != index)
        return stored;
    const QString text = m_refusedText;
    m_refusedCell = QPersistentModelIndex();
    m_refusedText.clear();
    return text;
}

// Keeps the typed text of one cell, replacing an earlier one. A drop-down that cannot be typed
// into has nothing to keep.
void QDelegateCombox::keepRefusedText(QWidget* editor, const QModelIndex& index) const
{
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->isEditable())
        text = combo->currentText();
    else
        return;
    m_refusedCell = index;
    m_refusedText = text;
}

// Slot for the drop-down's signals: for the dynamic kind it tracks the text, for the others it
// commits the activated entry.
void QDelegateCombox::commitAndCloseEditor(const QString& number)
{
    if (m_nComBoxType == CBTYPE_UNUSERD)
        return;
    if (m_nComBoxType == CBTYPE_DYNAMIC) {
        // Committed by Enter or focus loss (eventFilter); only remembered here.
        if (number != m_strDesp)
            m_strDesp = number;
        return;
    }
    // sender() is set only while a signal is being delivered; a direct call ends here.
    auto* editor = qobject_cast<QWidget*>(sender());
    if (!editor)
        return;
    // Only an entry activated by the user is written (see editedValue).
    editor->setProperty(kChosen, true);
    // The order matters: the commit reads the mark set above, and the view lets go of the editor
    // on closeEditor, after which it could no longer be committed.
    emit commitData(editor);
    emit closeEditor(editor);
}

// Adds the last text of the dynamic editor to the front of the history.
void QDelegateCombox::addStringToList()
{
    if (m_nComBoxType != CBTYPE_DYNAMIC || m_strDesp.isEmpty())
        return;
    // Only a text the cell holds now, that is a stored one, is offered
    // again: a refused text is not.
    const QString held = m_editedCell.isValid() ? m_editedCell.data(Qt::DisplayRole).toString() : QString();
    m_editedCell = QPersistentModelIndex();
    if (held != m_strDesp)
        return;
    // A text already in the history keeps its place. The newest stands first, so beyond 100 texts
    // the last one, the oldest addition, is dropped.
    if (!m_strDynamicList.contains(m_strDesp))
        m_strDynamicList.prepend(m_strDesp);
    if (m_strDynamicList.size() > kDynamicLimit)
        m_strDynamicList.removeLast();
}

// Turns the editor's content into the value to write. False means that nothing may be written;
// `value` may have been set all the same, so it must not be used then.
bool QDelegateCombox::editedValue(QWidget* editor, QString* value) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (m_nComBoxType == CBTYPE_EDITTEXT && line) {
        const QString text = line->text();
        if (!offeredText(text) || refusedPanelText(text))
            return false;
        *value = text;
        return true;
    }
    // Padded before the check, so "42" is judged and written as "000042". An empty line becomes
    // "000000" and passes only if the range includes 0.
    if (has(CBTYPE_EDITNUMBER) && line) {
        *value = line->text().rightJustified(6, QLatin1Char('0'));
        return offeredNumber(*value);
    }
    if ((has(CBTYPE_NORMAL) || has(CBTYPE_IMAGE)) && combo) {
        if (has(CBTYPE_EDITTEXT)) {
            *value = combo->currentText();
            return true;
        }
        // Enter or focus loss without a choice, or the entry that shows a
        // stored value the list lacks: nothing to write.
        const QVariant item = combo->currentData(Qt::UserRole);
        if (!combo->property(kChosen).toBool() || !item.isValid())
            return false;
        *value = item.toString();
        return true;
    }
    if (m_nComBoxType == CBTYPE_DYNAMIC && combo) {
        const QString text = combo->currentText();
        // A panel text is passed on uncut, because refusedPanelText() has just judged its length;
        // another text is cut to the 40-byte limit.
        if (refuseForbiddenChars(text) || refusedPanelText(text))
            return false;
        *value = m_nTextField >= 0 ? text : CGlobal::getLimitStr(text, kDynamicBytes);
        return true;
    }
    return false;
}

// A free text the editor does not offer (a line break; for a panel text an
// empty one or characters the panels cannot show) is refused with a warning.
bool QDelegateCombox::offeredText(const QString& text) const
{
    // The checks stop at the first refusal, so the user sees one reason at a time.
    if (refuseForbiddenChars(text))
        return false;
    if (!m_bPanelText)
        return true;
    if (text.isEmpty()) {
        QMessageBox::warning(nullptr, QStringLiteral("Warning"), tr("The name can not be empty"), QMessageBox::Ok);
        return false;
    }
    return !refuseUncarriedChars(text);
}

// A negative m_nTextField marks a column without panel texts, which is never refused here.
bool QDelegateCombox::refusedPanelText(const QString& text) const
{
    return m_nTextField >= 0 && refusePanelText(m_nTextPanelType, m_nTextField, text);
}

bool QDelegateCombox::offeredNumber(const QString& number) const
{
    // Asks the same rule as step(), so a typed and a stepped number have the same range.
    if (OfferedValues::offers(*this, number))
        return true;
    QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                             tr("%1 is out of range (%2).").arg(number, OfferedValues::numberRangeText(*this)),
                             QMessageBox::Ok);
    return false;
}

void QDelegateCombox::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (m_nComBoxType == CBTYPE_UNUSERD || qobject_cast<QLabel*>(editor))
        return;
    QString value;
    // Covers both refused input and a drop-down closed without a choice; only typed text is kept
    // for the next opening.
    if (!editedValue(editor, &value)) {
        keepRefusedText(editor, index);
        return;
    }
    // Takes the column, not the index: the value goes to the selected cells of that column, and
    // one edit can fill many rows.
    const_cast<QDelegateCombox*>(this)->writeSelection(model, index.column(), value);
    // A write the store refused leaves the stored value shown: the typed
    // text is kept for the user all the same.
    if (m_pTableView && m_pTableView->selectionModel() && m_pTableView->selectionModel()->isSelected(index)
        && index.data(Qt::DisplayRole).toString() != value)
        keepRefusedText(editor, index);
}

void QDelegateCombox::writeSelection(QAbstractItemModel* model, int column, const QString& value)
{
    if (!m_pTableView || !m_pTableView->selectionModel() || !model)
        return;
    // The two signals bracket the writes; a return added between them would leave listeners in the
    // multi-edit state.
    emit sigMutiEdit(true);
    // The edited cell is written only as one of the selected cells.
    for (const QModelIndex& selected : m_pTableView->selectionModel()->selectedIndexes()) {
        if (selected.column() == column)
            model->setData(selected, value, Qt::EditRole);
    }
    emit sigMutiEdit(false);
}

void QDelegateCombox::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}

void QDelegateCombox::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
}

// For an unused column every event of the watched object is swallowed; otherwise Qt's delegate
// handles Enter, Tab, Escape and loss of focus.
bool QDelegateCombox::eventFilter(QObject* watched, QEvent* event)
{
    if (m_nComBoxType == CBTYPE_UNUSERD)
        return true;
    return QStyledItemDelegate::eventFilter(watched, event);
}

// Splits a text into prefix, number and suffix, always three parts, around the last run of digits:
// "L2-Zone015b" gives "L2-Zone", "015" and "b".
QStringList QDelegateCombox::getNumFromText(QString strText)
{
    if (CGlobal::IsNumeric(strText))
        return {QString(), strText, QString()};
    int end = strText.size() - 1;
    while (end >= 0 && !isDecimal(strText.at(end)))
        --end;
    int start = 0;
    int length = 1; // no digit at all: the first character stands for the number
    if (end >= 0) {
        start = end;
        while (start > 0 && isDecimal(strText.at(start - 1)))
            --start;
        length = end - start + 1;
        // Only the last four digits of a run count: "A123456" gives "A12" and "3456". A text that
        // is numeric as a whole was returned above with all its digits.
        if (length > 4) {
            start += length - 4;
            length = 4;
        }
    }
    return {strText.left(start), strText.mid(start, length), strText.mid(start + length)};
}

// Empty without a table, selection model or model, so a caller that got cells may use
// m_pTableView->model() unchecked.
QModelIndexList QDelegateCombox::selection() const
{
    if (!m_pTableView || !m_pTableView->selectionModel() || !m_pTableView->model())
        return {};
    return m_pTableView->selectionModel()->selectedIndexes();
}

// The value under UserRole goes before the displayed text, which serves only when that is empty.
QString QDelegateCombox::startText(const QModelIndex& index)
{
    const QString text = index.data(Qt::UserRole).toString();
    return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
}

// Numbers the selection from its first cell, which keeps its own number. From "Z009" with step 2
// and spacing 2, five cells get Z009, Z011 and Z013 in the first, third and fifth; the two between
// are left alone.
void QDelegateCombox::step(int sign)
{
    if (!(kind() & CBTYPE_CREASE))
        return;
    const QModelIndexList cells = selection();
    if (cells.isEmpty())
        return;
    const QStringList parts = getNumFromText(startText(cells.first()));
    qlonglong number = parts.at(1).toLongLong();
    const int spacing = qMax(1, m_nSpacing); // a smaller spacing would never advance
    // The whole run first: one that leaves the offered values writes nothing.
    QList<QPair<QModelIndex, QString>> run;
    for (int i = 0; i < cells.size(); i += spacing) {
        // An empty text stands for a number below 0: decreasing from 001 by 1 over three cells
        // gives 001, 000 and then this, so none of the three is written.
        const QString text = number < 0 ? QString() : numbered(parts, number);
        // Asked before offers(), as it shows its own message with the zone's reason.
        if (!text.isEmpty() && refusedZone(text))
            return;
        if (text.isEmpty() || !OfferedValues::offers(*this, text)) {
            refuseStep(number < 0 ? tr("a number below 0") : text);
            return;
        }
        run << qMakePair(cells.at(i), text);
        number += sign * qlonglong(m_nStep);
    }
    // Panel texts are judged on the complete run, since offers() leaves their length open; this
    // too comes before the first write.
    if (refusedRunText(run))
        return;
    QAbstractItemModel* model = m_pTableView->model();
    for (const auto& cell : run)
        model->setData(cell.first, cell.second, Qt::EditRole);
}

void QDelegateCombox::refuseStep(const QString& value) const
{
    QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                             tr("The run would write %1, which this column does not offer. Nothing was changed.")
                                 .arg(value),
                             QMessageBox::Ok);
}

// A negative m_nZonePanelId turns the zone check off. True means that the user has already been
// told, so the caller only has to stop.
bool QDelegateCombox::refusedZone(const QString& zoneNo) const
{
    if (m_nZonePanelId < 0)
        return false;
    const QString refusal = ZoneNumber::refusal(m_nZonePanelId, m_nZonePanelType, zoneNo);
    if (refusal.isEmpty())
        return false;
    QMessageBox::warning(nullptr, QStringLiteral("Warning"), refusal + QLatin1Char(' ') + tr("Nothing was changed."),
                         QMessageBox::Ok);
    return true;
}

bool QDelegateCombox::refusedRunText(const QList<QPair<QModelIndex, QString>>& run) const
{
    QStringList texts;
    for (const auto& cell : run)
        texts << cell.second;
    // textRefusal() sets this whenever it returns a reason, so the index is valid past the check
    // below.
    int first = -1;
    const QString why = OfferedValues::textRefusal(*this, texts, &first);
    if (why.isEmpty())
        return false;
    const QModelIndex cell = run.at(first).first;
    const QAbstractItemModel* model = cell.model();
    // The row is named as the table's header names it, or by its position counted from 1 where the
    // header is empty.
    QString row = model->headerData(cell.row(), Qt::Vertical, Qt::DisplayRole).toString();
    if (row.isEmpty())
        row = QString::number(cell.row() + 1);
    const QString column = model->headerData(cell.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                         tr("The run would write \"%1\" into row %2 of %3: %4. Nothing was changed.")
                             .arg(run.at(first).second, row, column, why),
                         QMessageBox::Ok);
    return true;
}

void QDelegateCombox::increase()
{
    step(1);
}

void QDelegateCombox::decrease()
{
    step(-1);
}

void QDelegateCombox::clear()
{
    if (!(kind() & CBTYPE_CANCLEAR))
        return;
    // May be null, but selection() is empty in that case and the loop does not run.
    QAbstractItemModel* model = m_pTableView ? m_pTableView->model() : nullptr;
    for (const QModelIndex& cell : selection())
        model->setData(cell, QString(), Qt::EditRole);
}

// Numbers the given cells upward by 1 in list order, whatever m_nStep, m_nSpacing or the
// selection: a first cell of "009" gives 009, 010, 011. All the indexes must belong to the model
// of the first, which receives every write.
void QDelegateCombox::increaseSpecifiedData(const QList<QModelIndex>& indexes)
{
    if (indexes.isEmpty() || !indexes.first().model())
        return;
    auto* model = const_cast<QAbstractItemModel*>(indexes.first().model());
    const QStringList parts = getNumFromText(startText(indexes.first()));
    qlonglong number = parts.at(1).toLongLong();
    for (const QModelIndex& index : indexes)
        model->setData(index, numbered(parts, number++), Qt::EditRole);
}
