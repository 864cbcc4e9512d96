/*
 * Shows the card slots of a controller and changes the board of a slot by name. An edit runs
 * through fixed steps: the board must be on offer for the slot, its name is turned into a card
 * kind, the configured loops the change would cost have to be confirmed, and only then is the
 * layout stored. Refused boards are gathered by slot until takeRefusedSlots collects them.
 */
#include "loopsModel.h"

#include "Manager/loopsManager.h"
#include "UI/Model/LayoutEdit.h"
#include "UI/ConfirmRemoval.h"

#include <QWidget>

namespace {
const int kVelaNSlots = 1;
const int kSlots = 5;

struct Board
{
    // The untranslated text. applyBoard translates it before comparing, so it must be spelled
    // exactly as in boardsOfSlot, whose literals also make the text visible to the translation
    // tools.
    const char* name;
    CardName type;
    bool setsSubType;           // a loop card: the name decides single or double
    LoopCardSubType subType;
};

// In the order the names are compared.
const Board kBoards[] = {
    {"NONE", NONE, true, Single_Loop},
    {"Single Loop", LoopCard, true, Single_Loop},
    {"Double Loop", LoopCard, true, Double_Loop},
    {"Network Card", NetworkCard, false, Single_Loop},
    {"Modbus Card", ModbusCard, false, Single_Loop},
    {"DACR Card", DACR, false, Single_Loop},
    {"Optical Fiber", FiberCard, false, Single_Loop},
    {"Hyper Network", Hyper_NetworkCard_Card, false, Single_Loop},
    {"Hyper Modbus", Hyper_Modbus_Card, false, Single_Loop},
    {"Hyper Fiber", Hyper_Fiber_Card, false, Single_Loop},
};
} // namespace

void loopsModel::setManager(dbManager* pManager)
{
    takeManager(m_pManager, pManager);
}

int loopsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_pManager)
        return 0;
    return m_pManager->getPanelType() == CONTROLLER_VelaN ? kVelaNSlots : kSlots;
}

int loopsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant loopsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !m_pManager || index.row() >= rowCount())
        return QVariant();
    if (index.column() == 0) {
        const QStringList slotNames = {tr("L1/L2"), tr("L3/L4"), tr("L5/L6"), tr("S1"), tr("S2")};
        return slotNames.value(index.row());
    }
    if (index.column() == 1) {
        const QList<CardInfo> cards = m_pManager->getCardInfo();
        // A slot beyond the end of the card list shows an empty cell, and setData leaves such a
        // slot alone.
        if (index.row() < cards.size())
            return cards.at(index.row()).strName;
    }
    return QVariant();
}

QVariant loopsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return captionHeader({tr("Slot"), tr("BoardType")}, section, orientation, role);
}

Qt::ItemFlags loopsModel::flags(const QModelIndex& index) const
{
    if (index.column() == 1)
        return baseModel::flags(index) | Qt::ItemIsEditable;
    return baseModel::flags(index);
}

// The first two slots take loop cards only, the last two option cards only, and the middle one
// takes both and the network card. Any other slot offers nothing, so every board is refused there.
// The names are translated, and setData expects them in that form.
QStringList loopsModel::boardsOfSlot(int slot)
{
    const QStringList loopCards = {tr("Single Loop"), tr("Double Loop")};
    const QStringList options = {tr("Modbus Card"), tr("DACR Card"), tr("Optical Fiber"),
                                 tr("Hyper Network"), tr("Hyper Modbus"), tr("Hyper Fiber")};
    switch (slot) {
    case 0:
    case 1:
        return loopCards + QStringList({tr("NONE")});
    case 2:
        return loopCards + QStringList({tr("Network Card")}) + options + QStringList({tr("NONE")});
    case 3:
    case 4:
        return options + QStringList({tr("NONE")});
    default:
        return QStringList();
    }
}

void loopsModel::applyBoard(CardInfo* card, const QString& board)
{
    for (const Board& known : kBoards) {
        if (board != tr(known.name))
            continue;
        card->nCardType = known.type;
        // For other boards the old sub type stays: a slot going from Double Loop to Modbus Card
        // keeps Double_Loop. NONE does set it, to Single_Loop.
        if (known.setsSubType)
            card->nCardSubType = known.subType;
        return;
    }
}

bool loopsModel::refuseBoard(int slot, const QString& board)
{
    if (boardsOfSlot(slot).contains(board))
        return false;
    // Slots add up while the board is overwritten, which fits one choice written over several
    // slots.
    m_refusedSlots << data(index(slot, 0)).toString();
    m_refusedBoard = board;
    return true;
}

QStringList loopsModel::takeRefusedSlots(QString* board)
{
    *board = m_refusedBoard;
    m_refusedBoard.clear();
    QStringList refused;
    // The swap hands over the list and leaves the member empty, so the next call reports only
    // newer refusals.
    refused.swap(m_refusedSlots);
    return refused;
}

bool loopsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (index.column() != 1 || role != Qt::EditRole || !m_pManager)
        return true;
    const QList<CardInfo> cards = m_pManager->getCardInfo();
    if (index.row() >= cards.size())
        return true;
    // A refusal is no failed edit: it returns true and waits in the list to be reported.
    if (refuseBoard(index.row(), value.toString()))
        return true;
    CardInfo card = cards.at(index.row());
    card.strName = value.toString();
    applyBoard(&card, card.strName);
    // Has to come before storing, since the lost loops are worked out from the new card while the
    // old one is still in the slot. Declining leaves everything as it was.
    if (!ConfirmRemoval::loops(qobject_cast<QWidget*>(QObject::parent()),
                               m_pManager->configuredLoopsLostBy(index.row(), card)))
        return false;
    const bool stored = storeLayout(m_pManager, tr("The loop card"),
                                    [&] { return m_pManager->setCardInfo(index.row(), card); });
    // Sent after a failed store too, so that the cell goes back to the board the manager holds.
    emit dataChanged(index, index);
    return stored;
}
