/*
 * Runs creaseSettingDlg modally and compares the Setting it gives back field by field. Each data
 * row names a start number, the widget values to fill in, the button to press, the digits the form
 * must show, the result of exec() and the expected Setting. roundTrip() loads a Setting and checks
 * the untouched form, then a ModalDriver acts while exec() blocks. The driver must therefore get
 * its orders before exec() is called.
 */
#include "ModalDriver.h"

#include "Dialog/creaseSettingDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// QTest::addColumn and QFETCH need a type the meta-type system knows. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(creaseSettingDlg::Setting)

namespace {
creaseSettingDlg::Setting setting(const QString& start, bool increase, int pos, int unit, int spacing)
{
    creaseSettingDlg::Setting s;
    s.strStartNo = start;
    s.bIncrease = increase;
    s.nPos = pos;
    s.nUnit = unit;
    s.nSpacing = spacing;
    return s;
}

// The texts of the six position buttons, left to right.
QString positionTexts(const creaseSettingDlg& dlg)
{
    QString texts;
    // The object names run from btnZone1 to btnZone6, so the count starts at 1; a loaded "000123"
    // joins up to "000123" again.
    for (int i = 1; i <= 6; ++i)
        texts += dlg.findChild<QPushButton*>(QString("btnZone%1").arg(i))->text();
    return texts;
}
} // namespace

class tst_creaseSettingDlg : public QObject
{
    Q_OBJECT
private slots:
    // The zone table's values go in; what the user does comes back.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("start");
        // Object names mapped to the values the driver sets before it presses the button: true for
        // a button, a number for the spin box, text for a line edit.
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("result");
        QTest::addColumn<creaseSettingDlg::Setting>("expected");

        const QVariantMap none;
        QTest::newRow("Ok at once") << "000123" << none << "btnOk" << "000123" << int(QDialog::Accepted)
                                    << setting("000123", true, 6, 1, 1);
        // A start number of five characters is not padded to "012345"; it is replaced by "000000".
        QTest::newRow("five characters") << "12345" << none << "btnOk" << "000000" << int(QDialog::Accepted)
                                         << setting("000000", true, 6, 1, 1);
        QTest::newRow("empty start") << "" << none << "btnOk" << "000000" << int(QDialog::Accepted)
                                     << setting("000000", true, 6, 1, 1);
        QTest::newRow("second position") << "000100" << QVariantMap({{"btnZone2", true}}) << "btnOk" << "000100"
                                         << int(QDialog::Accepted) << setting("000100", true, 2, 1, 1);
        QTest::newRow("decrease by 3") << "000100" << QVariantMap({{"radioBtnDecrease", true}, {"spinBoxUnit", 3}})
                                       << "btnOk" << "000100" << int(QDialog::Accepted)
                                       << setting("000100", false, 6, 3, 1);
        QTest::newRow("spacing cleared") << "000100" << QVariantMap({{"lineEdit_Spacing", ""}}) << "btnOk"
                                         << "000100" << int(QDialog::Accepted) << setting("000100", true, 6, 1, 0);
        QTest::newRow("spacing 12") << "000100" << QVariantMap({{"lineEdit_Spacing", "12"}}) << "btnOk"
                                    << "000100" << int(QDialog::Accepted) << setting("000100", true, 6, 1, 12);
        QTest::newRow("unit 0") << "000100" << QVariantMap({{"spinBoxUnit", 0}}) << "btnOk" << "000100"
                                << int(QDialog::Accepted) << setting("000100", true, 6, 0, 1);
        // Cancel leaves the loaded setting (its start number made six digits).
        QTest::newRow("cancel") << "77" << QVariantMap({{"spinBoxUnit", 5}, {"btnZone1", true}}) << "btnCancel"
                                << "000000" << int(QDialog::Rejected) << setting("000000", true, 1, 1, 1);
    }
    void roundTrip()
    {
        QFETCH(QString, start);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, press);
        QFETCH(QString, shown);
        QFETCH(int, result);
        QFETCH(creaseSettingDlg::Setting, expected);

        creaseSettingDlg dlg(nullptr);
        dlg.setModal(true);
        // Each row loads position 6, unit 1 and spacing 1, so any other value in `expected` comes
        // from the fields filled in.
        dlg.invokeSetting(setting(start, true, 6, 1, 1));
        QCOMPARE(dlg.windowTitle(), QString("Increase/Decrease"));
        QCOMPARE(positionTexts(dlg), shown);
        QVERIFY(dlg.findChild<QPushButton*>("btnZone6")->isChecked());
        QCOMPARE(dlg.findChild<QLineEdit*>("lineEdit_Spacing")->text(), QString("1"));

        ModalDriver driver;
        driver.fillDialog(fields, press);
        QCOMPARE(dlg.exec(), result);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));

        const creaseSettingDlg::Setting got = dlg.getSetting();
        QCOMPARE(got.strStartNo, expected.strStartNo);
        QCOMPARE(got.bIncrease, expected.bIncrease);
        // In the cancel row this is 1 although 6 was loaded: a position button acts when pressed,
        // while the unit 5 typed there is dropped and stays 1.
        QCOMPARE(got.nPos, expected.nPos);
        QCOMPARE(got.nUnit, expected.nUnit);
        QCOMPARE(got.nSpacing, expected.nSpacing);
    }
};

QTEST_MAIN(tst_creaseSettingDlg)
#include "tst_creaseSettingDlg.moc"
