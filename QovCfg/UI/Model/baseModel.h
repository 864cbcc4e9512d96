#ifndef BASEMODEL_H
#define BASEMODEL_H

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

class dbManager;

// Base of the table models: each reads the row map of the manager it is
// given and writes through that manager's operations; it holds no data.
class baseModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override = 0;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override = 0;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override = 0;
    virtual void setManager(dbManager* pManager) = 0;

public slots:
    // Rows and cells again from the manager, whose row map an import may
    // have grown or shrunk.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

protected:
    // Takes the manager, when it is of the model's kind (else none), as one
    // reset of the model.
    template <class Manager>
    void takeManager(Manager*& member, dbManager* pManager)
    {
        beginResetModel();
        member = dynamic_cast<Manager*>(pManager);
        endResetModel();
    }

    // The header every table shows: centred in both orientations, the
    // captions on the horizontal header, a blank vertical header.
    static QVariant captionHeader(const QStringList& captions, int section, Qt::Orientation orientation, int role)
    {
        return captionHeader([&captions] { return captions; }, section, orientation, role);
    }
    // The same, with the captions made only when one is shown: a view asks
    // the header of every row it sizes for several roles, and translating
    // all captions for each ask costs more than the rest of the header.
    using Captions = std::function<QStringList()>;
    static QVariant captionHeader(const Captions& captions, int section, Qt::Orientation orientation, int role)
    {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0)
            return QVariant();
        const QStringList shown = captions();
        return section < shown.size() ? QVariant(shown.at(section)) : QVariant();
    }
    // The same with the row numbers from 1 on the vertical header.
    static QVariant numberedHeader(const Captions& captions, int section, Qt::Orientation orientation, int role)
    {
        if (role == Qt::DisplayRole && orientation == Qt::Vertical)
            return QString::number(section + 1);
        return captionHeader(captions, section, orientation, role);
    }
    // The same with only the shown section's caption made: the header asks
    // for a caption on every measure and paint of its section. A null text
    // for a section that has none.
    using Caption = std::function<QString(int section)>;
    static QVariant numberedCaption(const Caption& caption, int section, Qt::Orientation orientation, int role)
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
            const QString text = section < 0 ? QString() : caption(section);
            return text.isNull() ? QVariant() : QVariant(text);
        }
        return numberedHeader([] { return QStringList(); }, section, orientation, role);
    }
};

#endif // BASEMODEL_H
