/*
 * Tries out the two helpers the UI tests lean on, the fixture project and the driver for modal
 * windows. Building the fixture makes its project the global one, and managers then load panels,
 * devices, formulas and logs by id alone. The driver needs its answers queued before the call that
 * blocks in exec(); it uses them up in order, and its records of boxes, menus and errors are read
 * once the call has returned. A window with nothing queued is dismissed, so that a test does not
 * hang.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"

#include "COM/CGlobal.h"
#include "Manager/devManager.h"
#include "Manager/formulaManager.h"
#include "Manager/logManager.h"
#include "Manager/panelManager.h"
#include "Manager/project.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A dialog of the project's kind: named widgets, an OK button that refuses
// an empty name with an information box and keeps the dialog open.
class NameDialog : public QDialog
{
public:
    NameDialog()
    {
        auto* layout = new QVBoxLayout(this);
        name = new QLineEdit(this);
        // Object names are the keys of a fill: fillDialog() is given "lineEditName", not the
        // member, so renaming a widget here breaks the fills below.
        name->setObjectName("lineEditName");
        kind = new QComboBox(this);
        kind->setObjectName("comboBoxType");
        kind->addItems({"Lumo4-EN", "Vela", "Lumo8"});
        id = new QSpinBox(this);
        id->setObjectName("spinBoxId");
        id->setRange(1, 250);
        flag = new QCheckBox(this);
        flag->setObjectName("checkBoxNet");
        auto* ok = new QPushButton("OK", this);
        ok->setObjectName("pushButtonOk");
        for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(kind), static_cast<QWidget*>(id),
                           static_cast<QWidget*>(flag), static_cast<QWidget*>(ok)})
            layout->addWidget(w);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex(), so this
        // shows whether the driver picks an entry as a user would.
        connect(kind, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { activated = i; });
        connect(ok, &QPushButton::clicked, this, [this]() {
            if (name->text().isEmpty()) {
                QMessageBox::information(nullptr, "Warning", "Name is empty");
                // Without accept() the dialog's exec() goes on, which gives a second queued fill
                // its turn.
                return;
            }
            accept();
        });
    }
    QLineEdit* name;
    QComboBox* kind;
    QSpinBox* id;
    QCheckBox* flag;
    // -1 stands for no choice yet, as real indexes start at 0.
    int activated = -1;
};
} // namespace

class tst_TestSupport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerRecordMetaTypes(); }

    void fixtureProject()
    {
        QElapsedTimer clock;
        clock.start();
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        qDebug() << "fixture built in" << clock.elapsed() << "ms";
        QCOMPARE(CGlobal::instance()->getProject(), fixture.prj());

        QStringList ids = fixture.prj()->m_mapData.keys();
        // The keys are strings and sort as text, so "10" comes before "2".
        QCOMPARE(ids, QStringList({"1", "10", "2", "4"}));
        struct Expect { int id; int type; int machine; QList<int> loops; QList<int> zcps; };
        // Panel 4 has type 241 but machine type 1, so the two are compared separately; its empty
        // lists cover a panel without loops and key panels.
        const QList<Expect> expected = {{1, 241, 0, {1, 2, 5}, {1, 2}},
                                        {2, 22, 22, {1}, {1}},
                                        {4, 241, 1, {}, {}},
                                        {10, 160, 160, {1, 12}, {}}};
        for (const Expect& e : expected) {
            panelManager panel;
            panel.initData(e.id, 0);
            const PanelInfo info = panel.m_mapData.value(QString::number(e.id)).value<PanelInfo>();
            QCOMPARE(int(info.type), e.type);
            QCOMPARE(int(info.machineType), e.machine);
            panel.setPanelType(e.type);
            QCOMPARE(panel.getLoopIds(), e.loops);
            QCOMPARE(panel.getZCBIds(), e.zcps);
        }

        devManager devices;
        devices.setPanelType(160);
        // Loop 12 is the second loop expected of panel 10 above. The panel type is set before the
        // load.
        devices.initData(10, 12);
        QCOMPARE(devices.m_mapData.size(), 242);
        QCOMPARE(devices.m_mapData.value("3").value<DevInfoPtr>()->strDescription, QString("Store"));

        formulaManager formulas;
        formulas.initData(1, 0);
        QCOMPARE(formulas.m_mapData.size(), 2);

        logManager logs;
        logs.initData(1, 0);
        QCOMPARE(logs.getLog(LOGTYPE_ALLEVENTS, 0, 100).size(), 3);
        QCOMPARE(fixture.app().path().isEmpty(), false);
        QVERIFY(QFile::exists(fixture.app().filePath("devico/05.png")));
    }

    // An unqueued box gets its escape button; a queued answer presses its
    // button; both are recorded.
    void answersMessageBoxes()
    {
        ModalDriver driver;
        // Without a driver this call would block until someone pressed OK. OK is the box's one
        // button and therefore its escape button too.
        QMessageBox::information(nullptr, "Note", "first");
        driver.answerBox(QMessageBox::Yes);
        const auto yes = QMessageBox::question(nullptr, "Ask", "second", QMessageBox::Yes | QMessageBox::No);
        // The queued Yes was used up by the box before, so this one falls back to No, the escape
        // button of a Yes/No box.
        const auto unqueued = QMessageBox::question(nullptr, "Ask", "third", QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(yes, QMessageBox::Yes);
        QCOMPARE(unqueued, QMessageBox::No);
        QCOMPARE(driver.boxes().size(), 3);
        QCOMPARE(driver.boxes().at(0).title, QString("Note"));
        QCOMPARE(driver.boxes().at(0).text, QString("first"));
        QCOMPARE(driver.boxes().at(0).button, QString("OK"));
        QCOMPARE(driver.boxes().at(1).button, QString("Yes"));
        QCOMPARE(driver.boxes().at(2).button, QString("No"));
        QVERIFY(driver.errors().isEmpty());
    }

    // A refused fill leaves the dialog open behind its box; the next queued
    // fill then succeeds.
    void fillsDialogsByObjectName()
    {
        ModalDriver driver;
        // Both fills are queued before exec(). The first empties the name and is refused; the
        // second does not mention the type, so "Vela" at the end shows that values of the refused
        // fill stay in the dialog.
        driver.fillDialog({{"lineEditName", ""}, {"comboBoxType", "Vela"}}, "pushButtonOk");
        driver.fillDialog({{"lineEditName", "Lobby"}, {"spinBoxId", 7}, {"checkBoxNet", true}}, "pushButtonOk");
        NameDialog dialog;
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.name->text(), QString("Lobby"));
        QCOMPARE(dialog.kind->currentText(), QString("Vela"));
        // "Vela" is the second of the three entries, hence index 1.
        QCOMPARE(dialog.activated, 1);
        QCOMPARE(dialog.id->value(), 7);
        QVERIFY(dialog.flag->isChecked());
        QCOMPARE(driver.boxes().size(), 1);
        QCOMPARE(driver.boxes().at(0).text, QString("Name is empty"));
        QCOMPARE(driver.pending(), 0);

        // Nothing is queued any more, so the driver rejects the dialog.
        NameDialog unanswered;
        QCOMPARE(unanswered.exec(), int(QDialog::Rejected));

        // A fill that names an unknown widget is recorded as an error and the dialog is rejected,
        // so a misspelt name ends the test instead of blocking it.
        driver.fillDialog({{"noSuchWidget", 1}});
        NameDialog wrong;
        QCOMPARE(wrong.exec(), int(QDialog::Rejected));
        QCOMPARE(driver.errors().size(), 1);
    }

    void answersFileAndColorDialogs()
    {
        QTemporaryDir dir;
        ModalDriver driver;
        const QString path = dir.filePath("data.xlsx");
        driver.answerFile(path);
        QCOMPARE(QFileDialog::getSaveFileName(nullptr, "Save", dir.path(), "*.xlsx"), path);
        driver.answerFile(QString());
        QCOMPARE(QFileDialog::getSaveFileName(nullptr, "Save", dir.path()), QString());
        QCOMPARE(QFileDialog::getOpenFileName(nullptr, "Open", dir.path()), QString()); // default: cancel

        driver.answerColor(QColor(10, 200, 30));
        QCOMPARE(QColorDialog::getColor(Qt::black), QColor(10, 200, 30));
        // The one queued colour is used up. A cancelled getColor() returns an invalid colour.
        QVERIFY(!QColorDialog::getColor(Qt::black).isValid());
    }

    void choosesMenuEntries()
    {
        ModalDriver driver;
        QWidget owner;
        QMenu menu(&owner);
        menu.addAction("Add Panel");
        QAction* edit = menu.addAction("Edit Panel");
        int triggered = 0;
        connect(edit, &QAction::triggered, this, [&triggered]() { ++triggered; });
        driver.chooseMenu("Edit Panel");
        // exec() returns the chosen action and also triggers it; the pointer and the counter check
        // both.
        QCOMPARE(menu.exec(QPoint(10, 10)), edit);
        QCOMPARE(triggered, 1);
        QVERIFY(!menu.exec(QPoint(10, 10))); // unqueued: closed
        // The menu that was closed without a choice is recorded as well.
        QCOMPARE(driver.menus().size(), 2);
        QCOMPARE(driver.menus().at(0), QStringList({"Add Panel", "Edit Panel"}));
    }
};

QTEST_MAIN(tst_TestSupport)
#include "tst_TestSupport.moc"
