#ifndef QDELEGATECOMBOX_H
#define QDELEGATECOMBOX_H

#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemModel;
class QComboBox;
class QTableView;

// The cell editor of every table. Its kind (a sum of ComBoxType bits) decides
// the editor: none, a drop-down of fixed choices (optionally with pictures),
// a free-text line, a six-digit number line, or an editable drop-down that
// remembers the texts typed into it. A committed value goes into every
// selected cell of the edited column, bracketed by sigMutiEdit(true/false)
// so that the view can store all of them in one transaction. It also steps
// and clears the selection for the tables' context menus.
//
// The delegate knows its table only through the model and the selection of
// the table view given as parent.
class QDelegateCombox : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum ComBoxType {
        CBTYPE_UNUSERD = 0,         // read-only column
        CBTYPE_NORMAL = 1,          // drop-down; writes the chosen item value
        CBTYPE_EDITTEXT = 2,        // alone: free-text line; in a drop-down: editable
        CBTYPE_CREASE = 4,          // increase/decrease act on the column
        CBTYPE_CANCLEAR = 8,        // clear acts on the column
        CBTYPE_IMAGE = 16,          // drop-down entries with pictures
        CBTYPE_DYNAMIC = 46,        // editable drop-down with a history
        CBTYPE_EDITNUMBER = 64,     // one to six digits, written zero-padded to six
        CBTYPE_NOCHANGE = 128       // changeParam: keep the kind
    };

    explicit QDelegateCombox(QObject* parent = nullptr);
    QDelegateCombox(QWidget* parent, int nComBoxType);
    // Item values derived from the texts: each text up to its first "-".
    QDelegateCombox(QWidget* parent, const QStringList& strTextList, int nComBoxType);
    QDelegateCombox(QWidget* parent, const QStringList& strTextList, const QStringList& strItemList, int nComBoxType);
    // Kind CBTYPE_IMAGE; imageDir maps item values to picture files.
    QDelegateCombox(QWidget* parent, const QStringList& strTextList, const QStringList& strItemList,
                    QMap<QString, QString> imageDir);
    QDelegateCombox(QWidget* parent, const QStringList& strTextList, QMap<QString, QString> imageDir);
    ~QDelegateCombox() override;

    // Choices read when they are first needed (an editor opened, a value or
    // a run checked, the context menu asked), not when the table is shown:
    // `source` fills the texts and values; false when it could not read
    // them, and the column then takes no edit.
    using ChoiceSource = std::function<bool(QStringList* texts, QStringList* values)>;
    void setChoiceSource(ChoiceSource source);
    // The kind, with the choices of a source read first.
    int kind() const;
    // The choices as loaded; with a source, read first.
    const QStringList& texts() const;
    const QStringList& items() const;

    void changeParam(int nComBoxType);
    void changeParam(const QStringList& strTextList, int nComBoxType);
    void changeParam(const QStringList& strTextList, const QStringList& strItemList, int nComBoxType);
    void changeParam(const QStringList& strTextList, const QStringList& strItemList,
                     QMap<QString, QString> imageDir, int nComBoxType);

    // Number the selected cells from the first one's text, m_nStep apart,
    // every m_nSpacing-th cell; only with CBTYPE_CREASE. A run that would
    // write a value the editor does not offer (or below 0), or a text the
    // receiving panel family cannot take, is refused with one message and
    // writes nothing.
    void increase();
    void decrease();
    // Empties the selected cells; only with CBTYPE_CANCLEAR.
    void clear();
    // Numbers the given cells one by one from the first one's number.
    void increaseSpecifiedData(const QList<QModelIndex>& indexes);
    // Prefix, number (at most its last four digits when the text is not all
    // digits) and suffix of a text: "Zone-0005" gives "Zone-", "0005", "".
    QStringList getNumFromText(QString strText);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    int m_nComBoxType = CBTYPE_UNUSERD;
    QStringList m_strTextList;
    QStringList m_strItemList;
    QTableView* m_pTableView = nullptr;
    QMap<QString, QString> m_imageDir;
    QString m_strDesp;                  // latest text of the open dynamic editor
    QStringList m_strDynamicList;       // stored texts, newest first, at most 100
    int m_nStep = 1;
    int m_nSpacing = 1;                 // below 1 steps as 1
    int m_nCount = -1;                  // line edit length limit; -1: none of its own
    // What the editor offers beyond its kind (OfferedValues): the numbers of
    // a number line, and for a free text whether it is a panel text (not
    // empty, every character shown by the panels).
    int m_nNumberMin = 0;
    int m_nNumberMax = 999999;
    bool m_bPanelText = false;
    // A text the panels receive (a PanelText field, -1 for none) and the
    // panel type whose frames carry it: an edited text that family cannot
    // take whole (a character, the length) is refused with one message, typed
    // or pasted alike, instead of being cut.
    int m_nTextField = -1;
    int m_nTextPanelType = 0;
    // A zone number column of a controller's rows (m_nZonePanelId -1: none):
    // a value that controller's family cannot hold (ZoneNumber) is refused
    // with one message naming the controller.
    int m_nZonePanelId = -1;
    int m_nZonePanelType = 0;

signals:
    void sigMutiEdit(bool bStart);

public slots:
    void commitAndCloseEditor(const QString& number);
    void addStringToList();

private:
    void InitDelegateCombox(QWidget* parent, const QStringList& strTextList, const QStringList& strItemList,
                            int nComBoxType, bool bInserted);
    void setKind(int nComBoxType);
    static QStringList itemsOf(const QStringList& texts);
    bool has(int bit) const { return (m_nComBoxType & bit) != 0; }
    bool editedValue(QWidget* editor, QString* value) const;
    // A drop-down opened on a value its list lacks shows that value in an
    // entry of its own, which writes nothing.
    void showStoredValue(QComboBox* combo, const QString& stored) const;
    // The typed text of a refused edit comes back in the cell's next editor.
    void keepRefusedText(QWidget* editor, const QModelIndex& index) const;
    QString textToLoad(const QModelIndex& index, const QString& stored) const;
    // The run's first text the receiving panel family cannot take: refused
    // with one message naming the cell. True when refused.
    bool refusedRunText(const QList<QPair<QModelIndex, QString>>& run) const;
    bool offeredText(const QString& text) const;
    bool refusedPanelText(const QString& text) const;
    bool offeredNumber(const QString& number) const;
    void refuseStep(const QString& value) const;
    // True (told) when the zone column's controller cannot hold the number.
    bool refusedZone(const QString& zoneNo) const;
    void writeSelection(QAbstractItemModel* model, int column, const QString& value);
    QModelIndexList selection() const;
    QString startText(const QModelIndex& index);
    void step(int sign);

    void loadChoices() const;

    ChoiceSource m_choiceSource;
    mutable QPersistentModelIndex m_refusedCell;   // a typed text was refused there
    mutable QString m_refusedText;
    mutable QPersistentModelIndex m_editedCell;    // the cell of the open dynamic editor
};

#endif // QDELEGATECOMBOX_H
