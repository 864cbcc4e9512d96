/*
 * Drives the dialog that adds or renames a panel through its real widgets and checks the ids it
 * offers, the texts it fills in and what Ok accepts. Each case builds a Dlg helper, which hands
 * over the ids in use, sets the mode and finds the widgets by object name. The cases then choose
 * entries, paste or type, and read the outcome from the widgets and getPanelInfo(). The two modes
 * differ in one main rule: a new panel's name and description follow the chosen id and sub type,
 * while a rename keeps the texts the user has.
 */
#include "ModalDriver.h"
#include "WidgetTexts.h"

#include "Dialog/addPanelDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
// The dialog takes the used ids as texts, and its combo box lists them as texts too.
QStringList idTexts(std::initializer_list<int> ids)
{
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts;
}

// Panel 5 of type 22, as the rename cases find it.
PanelInfo northPanel()
{
    PanelInfo info;
    info.id = 5;
    info.type = CONTROLLER_VelaN;
    info.machineType = CONTROLLER_VelaN;
    info.name = "North";
    info.description = "North wing";
    return info;
}

// The dialog with quick access to its widgets. They are found by object name at run time, so a
// widget renamed in the dialog gives a null pointer here, not a compile error.
struct Dlg
{
    addPanelDlg dlg{nullptr};
    QComboBox* id() { return dlg.findChild<QComboBox*>("cmbPanelId"); }
    QComboBox* family() { return dlg.findChild<QComboBox*>("cmbPanelType"); }
    QComboBox* subType() { return dlg.findChild<QComboBox*>("cmbsubPanelType"); }
    QTextEdit* name() { return dlg.findChild<QTextEdit*>("textEditPanelName"); }
    QTextEdit* description() { return dlg.findChild<QTextEdit*>("textEditPanelDes"); }

    Dlg(const QStringList& used, eumDlgType mode, PanelInfo* info = nullptr)
    {
        // The used ids go in before initUI, and the cases count on the id list and the preselected
        // id being ready when this constructor returns.
        dlg.invokeExistedPanelIds(used);
        dlg.initUI(mode, info);
    }
    // Picks an entry as the user does.
    void choose(QComboBox* combo, const QString& text)
    {
        // A text not in the list gives index -1, which clears the selection instead of failing, so
        // a misspelt entry shows up only in later checks.
        combo->setCurrentIndex(combo->findText(text));
    }
};
} // namespace

// No dialog is shared between cases. The clipboard is, so every paste is preceded by setting its
// text.
class tst_addPanelDlg : public QObject
{
    Q_OBJECT
private slots:
    // The ids offered and the one preselected, by the ids in use and the mode.
    void offeredIds_data()
    {
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("offered");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("current");

        // The ids run from 1 to 240, so this list leaves none free.
        QStringList all;
        for (int i = 1; i <= 240; ++i)
            all << QString::number(i);
        // 240 - 3 = 237 ids remain. The list skips 5 and the lowest free id, 3, is preselected.
        QTest::newRow("new, 1 2 5 used") << idTexts({1, 2, 5}) << int(DT_NEW) << 237 << idTexts({3, 4, 6, 7}) << "3";
        QTest::newRow("new, none used") << QStringList() << int(DT_NEW) << 240 << idTexts({1, 2, 3, 4}) << "1";
        // The panel's own id counts as free for itself: only 1 and 2 are left out, 240 - 2 = 238,
        // and 5 is preselected.
        QTest::newRow("rename 5, 1 2 5 used") << idTexts({1, 2, 5}) << int(DT_MODIFY) << 238 << idTexts({3, 4, 5, 6})
                                              << "5";
        QTest::newRow("new, all used") << all << int(DT_NEW) << 0 << QStringList() << "";
        QTest::newRow("unknown mode") << idTexts({1}) << int(DT_UNKOWN) << 0 << QStringList() << "";
    }
    void offeredIds()
    {
        QFETCH(QStringList, used);
        QFETCH(int, mode);
        QFETCH(int, offered);
        QFETCH(QStringList, first);
        QFETCH(QString, current);

        // The panel is passed in every mode. A new panel must ignore it: with no ids used, 1 is
        // preselected and not its 5.
        PanelInfo info = northPanel();
        Dlg d(used, eumDlgType(mode), &info);
        QCOMPARE(d.id()->count(), offered);
        QCOMPARE(comboTexts(d.id()).mid(0, first.size()), first);
        QCOMPARE(d.id()->currentText(), current);
        // When all ids are used the current text is empty and toInt() gives 0, so getPanelInfo()
        // is expected to return id 0 in that row.
        if (mode == DT_NEW)
            QCOMPARE(d.dlg.getPanelInfo().id, current.toInt());
    }

    void newPanel()
    {
        Dlg d(idTexts({1, 2, 5}), DT_NEW);
        QCOMPARE(d.dlg.windowTitle(), QString("Add Panel"));
        QCOMPARE(comboTexts(d.family()), QStringList({"Vela", "Lumo8", "Lumo4-EN"}));
        QCOMPARE(comboTexts(d.subType()),
                 QStringList({"Lumox Fire panel", "Repeater panel", "Vela Fire panel", "Lumo8 panel"}));
        // The user picks only the sub type; the family is shown but locked, as it follows from
        // that choice.
        QVERIFY(!d.family()->isEnabled());
        QVERIFY(d.subType()->isEnabled());
        QCOMPARE(d.family()->currentText(), QString("Lumo4-EN"));
        QCOMPARE(d.name()->toPlainText(), QString("Lumox Fire panel"));
        // The default description is the id, a dash and the sub type's name; 3 is the lowest id
        // not in use.
        QCOMPARE(d.description()->toPlainText(), QString("3-Lumox Fire panel"));

        // The sub type decides the family, the name and the description.
        const QList<QPair<QString, QString>> families = {
            {"Vela Fire panel", "Vela"}, {"Lumo8 panel", "Lumo8"}, {"Repeater panel", "Lumo4-EN"}};
        // Each entry differs from the one before, so every choice is a real change. The repeater
        // comes last because the checks after the loop read its values.
        for (const auto& f : families) {
            d.choose(d.subType(), f.first);
            QCOMPARE(d.family()->currentText(), f.second);
            QCOMPARE(d.name()->toPlainText(), f.first);
            QCOMPARE(d.description()->toPlainText(), "3-" + f.first);
        }
        // type holds the family and machineType the sub type. They differ for a repeater, which
        // belongs to the same family as the fire panel preselected at first.
        PanelInfo info = d.dlg.getPanelInfo();
        QCOMPARE(int(info.type), int(Lumox_LPCB));
        QCOMPARE(int(info.machineType), int(Lumox_Repeater));
        QCOMPARE(info.id, 3);

        // Another id replaces typed texts by the defaults.
        d.choose(d.subType(), "Vela Fire panel");
        // Only the name is typed over, but the change of id below resets both texts.
        d.name()->setPlainText("Typed");
        d.choose(d.id(), "7");
        QCOMPARE(d.name()->toPlainText(), QString("Vela Fire panel"));
        QCOMPARE(d.description()->toPlainText(), QString("7-Vela Fire panel"));
        // Read again after the changes: info still holds the values of the repeater.
        info = d.dlg.getPanelInfo();
        QCOMPARE(int(info.type), int(CONTROLLER_VelaN));
        QCOMPARE(int(info.machineType), int(CONTROLLER_VelaN));
        QCOMPARE(info.id, 7);
        QCOMPARE(info.name, QString("Vela Fire panel"));
    }

    void renamePanel()
    {
        // The old panel is of type 22, so both type lists shrink to its single entry and are
        // locked. Only the id and the texts can be changed.
        PanelInfo old = northPanel();
        Dlg d(idTexts({1, 2, 5}), DT_MODIFY, &old);
        QCOMPARE(d.dlg.windowTitle(), QString("Rename Panel"));
        QCOMPARE(comboTexts(d.family()), QStringList({"Vela"}));
        QCOMPARE(comboTexts(d.subType()), QStringList({"Vela Fire panel"}));
        QVERIFY(!d.family()->isEnabled());
        QVERIFY(!d.subType()->isEnabled());
        QVERIFY(d.id()->isEnabled());
        QCOMPARE(d.name()->toPlainText(), QString("North"));
        QCOMPARE(d.description()->toPlainText(), QString("North wing"));
        const PanelInfo info = d.dlg.getPanelInfo();
        QCOMPARE(info.id, 5);
        QCOMPARE(int(info.type), int(CONTROLLER_VelaN));
        QCOMPARE(info.name, QString("North"));

        // Another id alone keeps the texts the user has, typed ones too.
        d.choose(d.id(), "3");
        // The opposite of a new panel, where another id brings the defaults back.
        QCOMPARE(d.name()->toPlainText(), QString("North"));
        QCOMPARE(d.description()->toPlainText(), QString("North wing"));
        // A typed name must survive the next change of id as well, while the untouched description
        // stays "North wing".
        d.name()->setPlainText("Plant Room");
        d.choose(d.id(), "4");
        const PanelInfo moved = d.dlg.getPanelInfo();
        QCOMPARE(moved.id, 4);
        QCOMPARE(moved.name, QString("Plant Room"));
        QCOMPARE(moved.description, QString("North wing"));
    }

    // Pasted or typed text is cut at 100 characters, the cursor at its end.
    void lengthLimit()
    {
        Dlg d(QStringList(), DT_NEW);
        d.dlg.show();
        for (QTextEdit* edit : {d.name(), d.description()}) {
            edit->clear();
            QApplication::clipboard()->setText(QString(150, QLatin1Char('n')));
            edit->setFocus();
            edit->paste();
            // Of the 150 pasted characters the first 100 stay. The cursor is checked too, because
            // cutting the text in code could leave it elsewhere.
            QCOMPARE(edit->toPlainText(), QString(100, QLatin1Char('n')));
            QCOMPARE(edit->textCursor().position(), 100);
            // The text is already full, so further keys add nothing.
            QTest::keyClicks(edit, "xy");
            QCOMPARE(edit->toPlainText().size(), 100);
        }
    }

    // Ok refuses the forbidden characters and line breaks in either text
    // (pasted as a user pastes them) and stays open.
    void refusedTexts_data()
    {
        // The texts are put in by paste, since line breaks cannot be typed into these fields.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("warning");   // empty: accepted
        const QString forbidden = "Can not contains `~!@$%^&*|{}:;\"',?/";
        const QString lineBreaks = "Can not contains line breaks";
        QTest::newRow("comma in the description") << "Lobby" << "1,2" << forbidden;
        QTest::newRow("slash in the name") << "A/B" << "fine" << forbidden;
        // Characters close to the forbidden ones that must pass, such as brackets, '#', '.', the
        // backslash and '<'.
        QTest::newRow("allowed punctuation") << "Hall #2 (east) [a]-b+c=d.e\\f" << "<x> y" << "";
        QTest::newRow("line break in the name") << "North\nwing" << "fine" << lineBreaks;
        QTest::newRow("Windows line break in the description") << "North" << "first\r\nsecond" << lineBreaks;
        // QTextEdit returns this separator as a plain newline from toPlainText(), so it has to be
        // refused like one.
        QTest::newRow("line separator in the name") << QString("A") + QChar(QChar::LineSeparator) + "B" << "fine"
                                                    << lineBreaks;
    }
    void refusedTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, warning);
        const bool refused = !warning.isEmpty();

        // Made before the click on Ok: a modal warning holds up the click until it is closed, so
        // something must already be waiting to deal with it.
        ModalDriver driver;
        Dlg d(QStringList(), DT_NEW);
        d.dlg.show();
        // Both fields use the one clipboard, so each text is pasted before the next is set.
        for (auto field : {qMakePair(d.name(), name), qMakePair(d.description(), description)}) {
            field.first->clear();
            QApplication::clipboard()->setText(field.second);
            field.first->setFocus();
            field.first->paste();
        }
        // Taken from the widgets after the paste, since the edit may change line breaks. A refusal
        // must leave exactly these texts.
        const QString shownName = d.name()->toPlainText();
        const QString shownDescription = d.description()->toPlainText();
        QTest::mouseClick(d.dlg.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        QCOMPARE(d.dlg.isVisible(), refused);
        // 0 is also the result of a dialog not yet closed, so the visibility check above is what
        // tells a refusal from a closed dialog.
        QCOMPARE(d.dlg.result(), refused ? 0 : int(QDialog::Accepted));
        QCOMPARE(driver.boxes().size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(driver.boxes().at(0).title, QString("Warning"));
            QCOMPARE(driver.boxes().at(0).text, warning);
            QCOMPARE(d.name()->toPlainText(), shownName);
            QCOMPARE(d.description()->toPlainText(), shownDescription);
        } else {
            QCOMPARE(d.dlg.getPanelInfo().name, name);
        }
    }

    // Enter in a name field types no line break.
    void enterTypesNoLineBreak()
    {
        Dlg d(QStringList(), DT_NEW);
        d.dlg.show();
        for (QTextEdit* edit : {d.name(), d.description()}) {
            edit->clear();
            edit->setFocus();
            QTest::keyClicks(edit, "ab");
            // Return, the keypad's Enter and Shift+Return are separate key events, and QTextEdit
            // by default breaks the line on each. The final "abc" also shows that typing goes on
            // at the same place.
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
            QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(edit, "c");
            QCOMPARE(edit->toPlainText(), QString("abc"));
        }
    }

    // With every id in use the dialog says so and Ok is off: no panel 0.
    void noFreeId()
    {
        QStringList all;
        for (int i = 1; i <= 240; ++i)
            all << QString::number(i);
        ModalDriver driver;
        Dlg d(all, DT_NEW);
        d.dlg.show();
        auto* label = d.dlg.findChild<QLabel*>("labelNoFreeId");
        QVERIFY(label);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QString("All 240 panel ids are in use: no panel can be added."));
        auto* ok = d.dlg.findChild<QPushButton*>("btnOk");
        QVERIFY(!ok->isEnabled());
        // Neither the mouse nor Return, which can press a dialog's default button, may close the
        // dialog while Ok is off.
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClick(&d.dlg, Qt::Key_Return);
        QVERIFY(d.dlg.isVisible());
        QCOMPARE(d.dlg.result(), 0);

        // One free id: no such line, Ok on.
        all.removeOne("17");
        // Only 17 is free now, so it is both the one entry offered and the id returned.
        Dlg one(all, DT_NEW);
        // The label is absent altogether when an id is free, not just hidden.
        QVERIFY(!one.dlg.findChild<QLabel*>("labelNoFreeId"));
        QVERIFY(one.dlg.findChild<QPushButton*>("btnOk")->isEnabled());
        QCOMPARE(one.dlg.getPanelInfo().id, 17);
    }
};

// Widgets and the clipboard need a QApplication, which QTEST_MAIN creates when the widgets module
// is in use.
QTEST_MAIN(tst_addPanelDlg)
#include "tst_addPanelDlg.moc"
