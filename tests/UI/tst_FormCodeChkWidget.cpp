/*
 * Takes one FormCodeChkWidget pane through filling, refilling, closing and filling again, and
 * reads the table's header and cells after each step.
 */
#include "FormCodeChkWidget.h"
#include "ViewTexts.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>


class tst_FormCodeChkWidget : public QObject
{
    Q_OBJECT
private slots:
    void fillCloseRefill()
    {
        QWidget window;
        auto* pane = new FormCodeChkWidget(&window);
        auto* table = pane->findChild<QTableWidget*>("tableWidget");
        QVERIFY(table);
        QCOMPARE(pane->minimumHeight(), 200);
        QVERIFY(table->verticalHeader()->isHidden());
        const QStringList header = {"Device Number", "Panel ID", "Loop ID", "Address"};
        QCOMPARE(headerTexts(table), header);

        // Five values fill four columns: the first two are joined, so "000001003" and "12" become
        // the device number "00000100312".
        pane->invoke({{"000001003", "12", "1", "1", "5"}, {"000001003", "12", "2", "3", "17"}});
        window.show();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(rowTexts(table, 0), QStringList({"00000100312", "1", "1", "5"}));
        QCOMPARE(rowTexts(table, 1), QStringList({"00000100312", "2", "3", "17"}));

        // Refilling replaces the rows.
        pane->invoke({{"000002001", "3", "10", "1", "8"}});
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(rowTexts(table, 0), QStringList({"0000020013", "10", "1", "8"}));

        QTest::mouseClick(pane->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        QVERIFY(pane->isHidden());
        // Closing blanks the header texts as well as removing the items, so the pane keeps nothing
        // of the last fill.
        QCOMPARE(headerTexts(table), QStringList({"", "", "", ""}));
        QVERIFY(!table->item(0, 0));

        // The same pane is used again after closing, so invoke() has to restore the header texts
        // along with the rows.
        pane->invoke({{"000001003", "12", "1", "1", "5"}});
        QCOMPARE(headerTexts(table), header);
        QCOMPARE(rowTexts(table, 0).first(), QString("00000100312"));
    }
};

QTEST_MAIN(tst_FormCodeChkWidget)
#include "tst_FormCodeChkWidget.moc"
