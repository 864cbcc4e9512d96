/*
 * Offers the loops of a panel in two lists, one to add and one to remove, and writes the choice to
 * the loops manager as a card. Both buttons end in putCard, which asks before configured loops are
 * lost, stores the card and then refills the lists from the manager.
 */
#include "QWidgetLoopAdd.h"
#include "ui_QWidgetLoopAdd.h"

#include "Manager/loopsManager.h"
#include "UI/Model/LayoutEdit.h"
#include "UI/ConfirmRemoval.h"

namespace {
const int kMaxLoop = 10;
}

QWidgetLoopAdd::QWidgetLoopAdd(dbManager* pManager, QWidget* parent)
    : QWidget(parent), ui(new Ui::QWidgetLoopAdd), m_pLoopsManager(dynamic_cast<loopsManager*>(pManager))
{
    ui->setupUi(this);
    initLoopCombox();
}

QWidgetLoopAdd::~QWidgetLoopAdd()
{
    delete ui;
}

void QWidgetLoopAdd::initLoopCombox()
{
    ui->comboBox_loopAdd->clear();
    ui->comboBox_loopDel->clear();
    const QList<int> loops = m_pLoopsManager ? m_pLoopsManager->getLoopIds() : QList<int>();
    QStringList missing, present;
    // With loops 1 and 3 present, the add list gets 2 and 4 to 10; an id above 10 lands in neither
    // list.
    for (int loop = 1; loop <= kMaxLoop; ++loop)
        (loops.contains(loop) ? present : missing) << QString::number(loop);
    ui->comboBox_loopAdd->addItems(missing);
    ui->comboBox_loopDel->addItems(present);
    ui->pushButton_add->setEnabled(!missing.isEmpty());
    ui->pushButton_del->setEnabled(!present.isEmpty());
}

// Adding and removing are the same write, a removal being a card of type NONE: "7" becomes loop 7
// in slot 6. An empty list gives no text and so 0, which the range check turns away.
void QWidgetLoopAdd::putCard(const QString& loopText, int cardType, const QString& name)
{
    const int loop = loopText.toInt();
    if (!m_pLoopsManager || loop < 1 || loop > kMaxLoop)
        return;
    CardInfo card;
    card.nCardType = static_cast<CardName>(cardType);
    card.nCardSubType = Single_Loop;
    card.strName = name;
    const bool confirmed = ConfirmRemoval::loops(this, m_pLoopsManager->configuredLoopsLostBy(loop - 1, card));
    // The question ran the event loop: the node may have been left meanwhile
    // (this widget is then disabled, its manager maybe gone).
    if (!confirmed || !m_pLoopsManager || !isEnabled())
        return;
    loopsManager* manager = m_pLoopsManager;
    storeLayout(manager, tr("The loop card"), [&] { return manager->setCardInfo(loop - 1, card); });
    initLoopCombox();
}

void QWidgetLoopAdd::on_pushButton_add_clicked()
{
    putCard(ui->comboBox_loopAdd->currentText(), LoopCard, tr("Single Loop"));
}

void QWidgetLoopAdd::on_pushButton_del_clicked()
{
    putCard(ui->comboBox_loopDel->currentText(), NONE, tr("NONE"));
}
