/*
 * Drives the device type and device model dialogs with simulated mouse and key input, and compares
 * what the tables show with the files on disk and the data handed over for a transfer. A test sets
 * up a project, puts its own types or models in place, opens the window, selects the panel and
 * then runs a body inside the modal dialog. Edits go through the cell editors, so table, settings
 * or records, and file can be checked against each other. A failed check inside a body leaves only
 * that lambda, which is why results that matter later are collected in variables outside it and
 * compared after the dialog has closed.
 */
#include "FixtureProject.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestWindow.h"
#include "ViewTexts.h"
#include "WidgetTexts.h"

#include "COM/AppDir.h"
#include "COM/config.h"
#include "Manager/specManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/ModuleType/moduleTypeInsertDlg.h"
#include "UI/nodeTransDlg.h"
#include "treeWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDomDocument>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The file's inode: a store through QSaveFile replaces the file, so an
// unchanged inode means nothing was written.
quint64 inode(const QString& path)
{
    // A path that cannot be read gives 0, so a comparison says something only while the file
    // exists.
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// `flags` packs three abilities into bits: 1 for silence, 2 for evacuation, 4 for invert. For
// example 6 sets bCanEvac and bCanInvert and leaves bCanSilenced off; the default 0 sets none.
DevTypePtr deviceType(int id, const char* name, int eventType, bool canEdit, const char* picture, int flags = 0)
{
    DevTypePtr type(new DeviceType);
    type->id = id;
    type->strName = name;
    type->uchEventType = uchar(eventType);
    type->bCanEdit = canEdit;
    type->strPicture = picture;
    type->bCanSilenced = flags & 1;
    type->bCanEvac = flags & 2;
    type->bCanInvert = flags & 4;
    return type;
}

// The display name is built from the code, so "10" becomes "Model 10". `allowed` holds the types
// the model has now, `insertable` those the insert dialog may add or remove; the default is
// normally one of `allowed`.
SpecPtr model(const char* erp, const char* def, const QStringList& allowed, const QStringList& insertable)
{
    SpecPtr spec(new Spec);
    spec->erp = erp;
    spec->name = QString("Model ") + erp;
    spec->defaultDevType = def;
    spec->listDevType = allowed;
    spec->listDevTypeCanInsert = insertable;
    return spec;
}

// The attribute of the <Type> element with that id in a SysSet.xml.
QString typeAttribute(const QString& file, int id, const QString& name)
{
    QFile f(file);
    QDomDocument doc;
    // The marker texts in angle brackets make a comparison fail with a readable reason. An element
    // that is found but lacks the attribute gives an empty string instead.
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return "<unreadable>";
    const QDomNodeList types = doc.elementsByTagName("Type");
    for (int i = 0; i < types.size(); ++i) {
        const QDomElement type = types.at(i).toElement();
        if (type.attribute("id").toInt() == id)
            return type.attribute(name);
    }
    return "<none>";
}

// The point is in viewport coordinates, so mouse events that use it must go to view->viewport()
// and not to the view itself.
QPoint cellCenter(QTableView* view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// Opens the cell's drop-down with a double click and picks the entry, as
// from its list.
bool chooseInCell(QTableView* view, int row, int column, const QString& text, QStringList* offered = nullptr)
{
    const QModelIndex index = view->model()->index(row, column);
    // The plain click makes the cell current before the double click asks for its editor.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, row, column));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, row, column));
    // An open editor is reachable through indexWidget. A cell that cannot be edited, or whose
    // editor is no combo box, ends here with false.
    auto* combo = qobject_cast<QComboBox*>(view->indexWidget(index));
    if (!combo)
        return false;
    // Filled before the entry is looked up, so the caller gets the offered texts even when the
    // wanted one is missing.
    if (offered)
        *offered = comboTexts(combo);
    const int entry = combo->findText(text);
    if (entry < 0)
        return false;
    // setCurrentIndex from code does not emit the signals of a user's choice, so both are emitted
    // by hand; without them a delegate that listens for the pick would not notice it.
    combo->setCurrentIndex(entry);
    emit combo->activated(entry);
    emit combo->textActivated(text);
    // The editor must be gone before the caller reads the model or the file, because the edit is
    // finished only then.
    return ModalDriver::waitFor([&] { return !view->indexWidget(index); });
}

// What the dialog handed over with its last sigMakeData. `count` grows with each signal while the
// other fields are overwritten; a null node and a count of 0 mean that none has arrived.
struct Transfer
{
    TreeNode* node = nullptr;
    QList<QVariant> list;
    bool download = false;
    int count = 0;
};

} // namespace

// Each test owns its fixture, driver and window as locals, declared in that order. They are
// destroyed in reverse, so the project outlives the window that works on it.
class tst_typeDialogs : public QObject
{
    Q_OBJECT
private:
    // Runs `body` on the type dialog that the button opens, then closes it.
    static bool inDialog(ModalDriver& driver, TestWindow& w, const char* button,
                         const std::function<void(nodeTransDlg*)>& body)
    {
        // Remembers whether the dialog was of the expected class, since the window's helper hands
        // over a plain QDialog. The result is true only if a dialog ran and was a nodeTransDlg; a
        // failed check in `body` does not change it, QtTest records that by itself.
        bool typed = false;
        const bool ran = w.inDialog(driver, button, [&](QDialog* dialog) {
            auto* types = qobject_cast<nodeTransDlg*>(dialog);
            typed = types != nullptr;
            if (types)
                body(types);
        });
        return ran && typed;
    }

    // The dialog is also the context object, so the connection ends with it. `transfer` is
    // captured as a plain pointer and must outlive the dialog, which is why the tests declare it
    // outside the body. Call this once per dialog, as a second connection would count each signal
    // twice.
    static void record(nodeTransDlg* dialog, Transfer* transfer)
    {
        connect(dialog, &nodeTransDlg::sigMakeData, dialog, [transfer](TreeNode* node, QList<QVariant> list, bool down) {
            transfer->node = node;
            transfer->list = list;
            transfer->download = down;
            ++transfer->count;
        });
    }

    // Answers the insert dialog that a press on a cell opens. The type
    // dialog below it may be polled again once an earlier insert dialog has
    // closed: the answer waits for the insert dialog.
    static void answerInsertDialog(ModalDriver& driver, const std::function<void(QWidget*)>& body)
    {
        // Must be called before the press on the cell: the press runs the insert dialog and comes
        // back only after that has closed, so an answer set up later would come too late.
        answerModalOf(driver, "moduleTypeInsertDlg", body);
    }

    // Keeps the order of the list, so a comparison checks the order of the transfer as well as its
    // content. Each entry must hold a DevTypePtr.
    static QStringList typeCodes(const QList<QVariant>& list)
    {
        QStringList codes;
        for (const QVariant& value : list)
            codes << QString::number(value.value<DevTypePtr>()->id);
        return codes;
    }

    // The counterpart of typeCodes for model transfers; here each entry must hold a SpecPtr.
    static QStringList erpCodes(const QList<QVariant>& list)
    {
        QStringList codes;
        for (const QVariant& value : list)
            codes << value.value<SpecPtr>()->erp;
        return codes;
    }

    // Asks for the project path on each call, so the fixture has to be in place first.
    static QString modelsFile() { return fileManager::getPrjPath() + "/csvconfig/spec_EN.csv"; }

    // Replaces the project's models: the map is emptied after initData, so the saved file holds
    // just the given ones, and an empty list leaves no model at all. The code is the key, so of
    // two models with the same code the later one wins.
    static bool writeModels(const QList<SpecPtr>& models)
    {
        specManager manager;
        manager.initData(0, 0);
        manager.m_mapData.clear();
        for (const SpecPtr& spec : models)
            manager.m_mapData.insert(spec->erp, QVariant::fromValue(spec));
        return manager.save(false);
    }

    // Uses a manager of its own instead of the dialog's, so the answer reflects what was stored
    // and not what the open table holds. An unknown code gives a null pointer.
    static SpecPtr storedModel(const QString& erp)
    {
        specManager manager;
        manager.initData(0, 0);
        return manager.m_mapData.value(erp).value<SpecPtr>();
    }

private slots:
    void initTestCase()
    {
        // QtTest runs this once before the first test. Signal arguments of this pointer type can
        // be queued or recorded by name only after the registration.
        qRegisterMetaType<TreeNode*>("TreeNode*");
    }

    // Goes through display, edits, transfer and refresh in a single opening of the dialog. The
    // steps build on each other: the name stored by the edit is the one the transfer and the
    // settings must hold later.
    void deviceTypeTable()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // Pictures: the suffix must read exactly "png"; the name ends at the first dot.
        const QString devico = AppDir::filePath("devico/");
        // QFile::copy does not overwrite, so these two names must not exist yet.
        QVERIFY(QFile::copy(devico + "01.png", devico + "X.PNG"));
        QVERIFY(QFile::copy(devico + "01.png", devico + "a.b.png"));
        const QString sysSet = fixture.filePath("SysSet.xml");

        ModalDriver driver;
        TestWindow w;
        // The project's types are these three from now on (the window has
        // read the settings file already; the file keeps the others).
        SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        settings.deviceType.clear();
        // The ids go in as 2, 10, 9 on purpose: the expected rows 2, 9, 10 then prove an order by
        // number.
        settings.deviceType.insert(2, deviceType(2, "Heat Detector", 0, true, "02", 1 | 2 | 4));
        settings.deviceType.insert(10, deviceType(10, "Sounder", 6, true, "nothing", 1));
        settings.deviceType.insert(9, deviceType(9, "Fixed Input", 5, false, "09", 2 | 4));
        // Has to happen before the dialog opens, because its table is expected to show just these
        // three types.
        QVERIFY(config::instance()->setSysSetXmlInfo(settings));
        QVERIFY(w.clickItem({"1-Main"}));
        Transfer transfer;
        QVERIFY(inDialog(driver, w, "btnDeviceType", [&](nodeTransDlg* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Device Type"));
            auto* view = dialog->findChild<QTableView*>("tableView");
            QAbstractItemModel* m = view->model();
            dialog->resize(950, 800);
            QCOMPARE(headerTexts(m), QStringList({"ID", "Name", "EventType", "Picture", "Note"}));
            QVERIFY(view->verticalHeader()->isHidden());
            // Sorted as numbers; as text, "10" would come first.
            QCOMPARE(columnTexts(m, 0), QStringList({"2", "9", "10"}));
            // Rows follow the ids, so the event types read 0, 5, 6 from top to bottom: the first
            // two have no name of their own here and 6 shows ACTIVED.
            QCOMPARE(columnTexts(m, 2), QStringList({"UNDEFINE", "UNDEFINE", "ACTIVED"}));
            // The flags of the rows are 7, 6 and 1, which gives all three words, the last two, and
            // the first alone.
            QCOMPARE(columnTexts(m, 4), QStringList({"Silence/EVAC/Invert", "EVAC/Invert", "Silence"}));
            QCOMPARE(view->columnWidth(0), 80);
            QCOMPARE(view->columnWidth(4), 200);
            // Editable types: name and picture only; the rest not even selectable.
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 5; ++column) {
                    // Row 1 is type 9, created with bCanEdit false, so even its name and picture
                    // are closed. That leaves four editable cells out of fifteen.
                    const bool editable = row != 1 && (column == 1 || column == 3);
                    const Qt::ItemFlags flags = m->flags(m->index(row, column));
                    // An editable cell may carry further flags, so only the two needed are tested;
                    // a closed cell must have none at all.
                    QVERIFY2(editable ? (flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled)
                                      : flags == Qt::NoItemFlags,
                             qPrintable(QString("%1,%2").arg(row).arg(column)));
                }
            }
            // A picture that does not exist shows 00.png; the text stays.
            QCOMPARE(m->index(2, 3).data().toString(), QString("nothing"));
            // A pixmap that failed to load has size 0 x 0, so the size proves that a picture is
            // really shown.
            QCOMPARE(m->index(2, 3).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(20, 20));
            // The drop-down's names and picture paths are read from the delegate of the column,
            // without opening an editor.
            auto* pictures = qobject_cast<QDelegateCombox*>(view->itemDelegateForColumn(3));
            QVERIFY(pictures);
            QVERIFY(pictures->m_strTextList.contains("a"));
            QVERIFY(pictures->m_strTextList.contains("00"));
            QVERIFY(!pictures->m_strTextList.contains("X"));
            // The name "a" comes from a.b.png, yet its path is the one of 00.png: the picture is
            // looked up by the shortened name.
            QCOMPARE(pictures->m_imageDir.value("a"), AppDir::filePath("devico/00.png"));
            saveScreenshot(dialog, "deviceTypeDlg");

            // The name field holds 15 characters: a longer name is refused
            // with the limit, not cut; the change lands in SysSet.xml.
            const auto typeName = [&](const char* text) {
                // Types a name into row 0 as a user would. True means only that the editor opened
                // and closed again, which also happens when the name is refused, so callers must
                // check the message boxes and the cell.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 0, 1));
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 0, 1));
                auto* line = qobject_cast<QLineEdit*>(view->indexWidget(m->index(0, 1)));
                if (!line)
                    return false;
                // With everything selected the first key replaces the old name instead of adding
                // to it.
                line->selectAll();
                QTest::keyClicks(line, text);
                QTest::keyClick(line, Qt::Key_Return);
                return ModalDriver::waitFor([&] { return !view->indexWidget(m->index(0, 1)); });
            };
            // Boxes are counted from here, so earlier ones do not disturb the comparison.
            const int boxes = driver.boxes().size();
            // This name has 22 characters and is refused; "Heat Detector P" below has exactly 15,
            // which is still allowed and must not raise a second box.
            QVERIFY(typeName("Heat Detector Plus Two"));
            QCOMPARE(driver.boxes().size(), boxes + 1);
            QCOMPARE(driver.boxes().last().text, QString("Can not be longer than 15 characters"));
            QCOMPARE(m->index(0, 1).data().toString(), QString("Heat Detector"));
            QVERIFY(typeName("Heat Detector P"));
            QCOMPARE(driver.boxes().size(), boxes + 1);
            QCOMPARE(m->index(0, 1).data().toString(), QString("Heat Detector P"));
            QCOMPARE(typeAttribute(sysSet, 2, "name"), QString("Heat Detector P"));

            QVERIFY(chooseInCell(view, 0, 3, "a"));
            // The file stores the picture's short name as chosen, not a path.
            QCOMPARE(typeAttribute(sysSet, 2, "picture"), QString("a"));
            // The same choice again writes nothing.
            const quint64 before = inode(sysSet);
            QVERIFY(chooseInCell(view, 0, 3, "a"));
            QCOMPARE(inode(sysSet), before);

            // Connected only now, so the count starts with the first button press.
            record(dialog, &transfer);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnDownload"), Qt::LeftButton);
            QCOMPARE(transfer.count, 1);
            QVERIFY(transfer.download);
            // A download carries every type in table order, including type 9, which cannot be
            // edited.
            QCOMPARE(typeCodes(transfer.list), QStringList({"2", "9", "10"}));
            QCOMPARE(transfer.list.first().value<DevTypePtr>()->strName, QString("Heat Detector P"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnUpload"), Qt::LeftButton);
            QCOMPARE(transfer.count, 2);
            QVERIFY(!transfer.download);
            // The upload request carries the same full list; only the direction differs.
            QCOMPARE(typeCodes(transfer.list), QStringList({"2", "9", "10"}));
            QVERIFY(transfer.node);
            QCOMPARE(transfer.node->type, bran_devtype);
            // The node belongs to panel 1, the one selected in the tree before the dialog was
            // opened.
            QCOMPARE(transfer.node->nPanelId, 1);
            QCOMPARE(transfer.node->nPanelType, int(Lumox_LPCB));
            // The transfer's node is the window's current node from now on.
            QCOMPARE(w.window.getCurNode(), transfer.node);

            // An upload that brings a type the table had no row for.
            dbManager* manager = dialog->treeNode()->pManager.data();
            // Stands in for an upload: the record is put straight into the manager's map, whose
            // keys are texts, and the signal then makes the table rebuild its rows.
            manager->m_mapData.insert("5", QVariant::fromValue(deviceType(5, "Uploaded", 1, false, "05")));
            emit manager->sigRefreshUI();
            // The new type is sorted in between 2 and 9 rather than appended, so its event type 1
            // is read from row 1 below.
            QCOMPARE(columnTexts(m, 0), QStringList({"2", "5", "9", "10"}));
            QCOMPARE(view->verticalHeader()->count(), 4);
            QCOMPARE(columnTexts(m, 2).at(1), QString("ALARM"));
        }));
        // The window keeps the node the dialog handed over.
        QVERIFY(w.window.getCurNode());
        QCOMPARE(w.window.getCurNode()->type, bran_devtype);
        QVERIFY(w.window.getCurNode()->pManager);
        // Three types from the settings plus the uploaded one.
        QCOMPARE(w.window.getCurNode()->pManager->m_mapData.size(), 4);
        QTest::qWait(20); // deferred releases run
        // The same count after the event loop has turned shows that the node still holds its
        // manager once the closed dialog has been cleaned up.
        QCOMPARE(w.window.getCurNode()->pManager->m_mapData.size(), 4);
        // The settings hold the change too; the file parses.
        QCOMPARE(config::instance()->getSysSetXmlInfo().deviceType.value(2)->strName, QString("Heat Detector P"));
        // Editing type 2 must leave the other types in the file as they were.
        QCOMPARE(typeAttribute(sysSet, 10, "name"), QString("Sounder"));
        QVERIFY(driver.errors().isEmpty());
    }

    // A type name the panels cannot hold is refused with a warning naming
    // what is wrong; the table and SysSet.xml keep the stored name.
    void deviceTypeNames()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        const QString sysSet = fixture.filePath("SysSet.xml");
        ModalDriver driver;
        TestWindow w;
        SysSetXmlInfo settings = config::instance()->getSysSetXmlInfo();
        settings.deviceType.clear();
        settings.deviceType.insert(2, deviceType(2, "Heat Detector", 0, true, "02"));
        QVERIFY(config::instance()->setSysSetXmlInfo(settings));
        QVERIFY(w.clickItem({"1-Main"}));

        struct Case
        {
            // Label printed when a check of this case fails.
            const char* name;
            QString typed;
            QString warning;    // empty: stored
        };
        // The refused names come first and the only accepted one last, so each refusal is compared
        // with the same stored "Heat Detector". The emoji takes two QChars, and its warning must
        // name the whole character, not half of it. For a character of the forbidden set the
        // warning lists the whole set instead.
        const QList<Case> cases = {
            {"empty", "", "The name can not be empty"},
            {"emoji", QString("Smoke ") + QString::fromUtf8("\xF0\x9F\x98\x80"),
             QString("Can not contains ") + QString::fromUtf8("\xF0\x9F\x98\x80")},
            {"accented letter", QString::fromUtf8("Caf\xC3\xA9"), QString("Can not contains ") + QChar(0xE9)},
            {"forbidden character", "A;B", "Can not contains `~!@$%^&*|{}:;\"',?/"},
            {"plain", "Smoke Plus", ""},
        };
        QVERIFY(inDialog(driver, w, "btnDeviceType", [&](nodeTransDlg* dialog) {
            auto* view = dialog->findChild<QTableView*>("tableView");
            QAbstractItemModel* m = view->model();
            for (const Case& c : cases) {
                // Forgets the boxes of the previous case, so the counts below belong to this one
                // alone.
                driver.clear();
                const QString before = m->index(0, 1).data().toString();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 0, 1));
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 0, 1));
                auto* line = qobject_cast<QLineEdit*>(view->indexWidget(m->index(0, 1)));
                QVERIFY2(line, c.name);
                line->selectAll();
                // Emptying the field on its own also covers the empty case, where the paste brings
                // no text.
                line->del();
                QApplication::clipboard()->setText(c.typed); // an emoji is pasted, not typed
                line->paste();
                QTest::keyClick(line, Qt::Key_Return);
                // The editor closes after a refusal too, so the cell can be read in both cases.
                QVERIFY2(ModalDriver::waitFor([&] { return !view->indexWidget(m->index(0, 1)); }), c.name);
                // After "A;B" the cell and the file must still say "Heat Detector"; after "Smoke
                // Plus" both must have the new name.
                const QString expected = c.warning.isEmpty() ? c.typed : before;
                QVERIFY2(m->index(0, 1).data().toString() == expected, c.name);
                QVERIFY2(typeAttribute(sysSet, 2, "name") == expected, c.name);
                QVERIFY2(driver.boxes().size() == (c.warning.isEmpty() ? 0 : 1), c.name);
                if (!c.warning.isEmpty()) {
                    QVERIFY2(driver.boxes().first().title == "Warning", c.name);
                    QVERIFY2(driver.boxes().first().text == c.warning,
                             qPrintable(QString(c.name) + ": " + driver.boxes().first().text));
                }
            }
        }));
        // Only the last case was stored, so its name is what the settings end up with.
        QCOMPARE(config::instance()->getSysSetXmlInfo().deviceType.value(2)->strName, QString("Smoke Plus"));
    }

    void deviceModelTable()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // Written before the window is built, so the dialog finds these models. Model 2 has a
        // choice of types, model 10 has nothing to insert, and model 1 can insert just the type it
        // already has.
        QVERIFY(writeModels({model("2", "02-B", {"01-A", "02-B"}, {"02-B", "03-C"}),
                             model("10", "05-E", {"05-E"}, {}),
                             model("1", "04-D", {"04-D"}, {"04-D"})}));
        const QString file = modelsFile();

        ModalDriver driver;
        TestWindow w;
        QVERIFY(w.clickItem({"1-Main"}));
        Transfer transfer;
        QVERIFY(inDialog(driver, w, "btnModuleType", [&](nodeTransDlg* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Device Model"));
            auto* view = dialog->findChild<QTableView*>("tableView");
            QAbstractItemModel* m = view->model();
            dialog->resize(950, 800);
            QCOMPARE(headerTexts(m),
                     QStringList({"Erp", "Device Model", "Default Device Type", "Optional Device Type for Selection"}));
            QVERIFY(view->isColumnHidden(0));
            // Text order of the codes: "10" before "2".
            QCOMPARE(columnTexts(m, 0), QStringList({"1", "10", "2"}));
            // Each type is followed by a line break, the last one too. Two types take two lines,
            // hence the taller row checked next.
            QCOMPARE(m->index(2, 3).data().toString(), QString("01-A\n02-B\n"));
            QVERIFY(view->rowHeight(2) > view->rowHeight(1));
            // Grey marks a cell without insertable types, here model 10 in row 1; model 2 in row 2
            // has two and stays white.
            QCOMPARE(m->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(220, 220, 220));
            QCOMPARE(m->index(2, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
            saveScreenshot(dialog, "moduleTypeDlg");

            // Nothing can be added to model 10: a press opens nothing.
            const int seen = driver.seen().size();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 1, 3));
            // Gives a dialog time to appear; without the wait the unchanged count would prove
            // little.
            QTest::qWait(50);
            QCOMPARE(driver.seen().size(), seen);

            // The default is chosen among the model's own types; the same one writes nothing.
            const quint64 before = inode(file);
            QStringList offered;
            // "02-B" is already the default of model 2, so this choice changes nothing.
            QVERIFY(chooseInCell(view, 2, 2, "02-B", &offered));
            // The offer comes from the allowed types; "03-C" is only insertable and must be
            // missing.
            QCOMPARE(offered, QStringList({"01-A", "02-B"}));
            QCOMPARE(inode(file), before);
            QVERIFY(chooseInCell(view, 2, 2, "01-A"));
            QVERIFY(inode(file) != before);
            QCOMPARE(storedModel("2")->defaultDevType, QString("01-A"));
            // Puts the old default back after the change has been proved.
            QVERIFY(chooseInCell(view, 2, 2, "02-B"));

            record(dialog, &transfer);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnDownload"), Qt::LeftButton);
            QVERIFY(transfer.node);
            QCOMPARE(transfer.node->type, bran_spec);

            // An upload that brings a new model: the table shows it once the
            // manager reports the import.
            dbManager* manager = dialog->treeNode()->pManager.data();
            // The code "3" sorts after "2" as text, so the new model becomes the last row.
            const SpecPtr added = model("3", "06-F", {"06-F"}, {});
            manager->m_mapData.insert(added->erp, QVariant::fromValue(added));
            emit manager->sigRefreshUI();
            // The view is asked for its model again instead of using `m`, so the check also holds
            // if the refresh gives the view another model.
            QCOMPARE(columnTexts(view->model(), 0), QStringList({"1", "10", "2", "3"}));
            QCOMPARE(view->verticalHeader()->count(), 4);
        }));
        QCOMPARE(transfer.count, 1);
        QVERIFY(transfer.download);
        // The transfer lists the codes by number, unlike the table, which shows "10" before "2".
        // Model 3 is absent because it was added after the download.
        QCOMPARE(erpCodes(transfer.list), QStringList({"1", "2", "10"}));
        QVERIFY(driver.errors().isEmpty());
    }

    // The insert dialog edits a copy: Ok writes the file and the table shows
    // it, the title bar's close changes nothing.
    void insertDialog()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QVERIFY(writeModels({model("2", "02-B", {"01-A", "02-B"}, {"02-B", "03-C"}),
                             model("1", "04-D", {"04-D"}, {"04-D"})}));
        const QString file = modelsFile();

        ModalDriver driver;
        TestWindow w;
        QVERIFY(w.clickItem({"1-Main"}));
        // Filled while the first insert dialog is open and compared after everything has closed,
        // so the checks run in the test function itself.
        QStringList list;
        QStringList operations;
        QStringList afterInsert;
        QVERIFY(inDialog(driver, w, "btnModuleType", [&](nodeTransDlg* dialog) {
            auto* view = dialog->findChild<QTableView*>("tableView");
            QAbstractItemModel* m = view->model();
            const quint64 before = inode(file);

            // Closed by the title bar: the record, the table and the file stay.
            answerInsertDialog(driver, [&](QWidget* insert) {
                auto* listTable = insert->findChild<QTableWidget*>("tableWidgetList");
                auto* ops = insert->findChild<QTableWidget*>("tableWidgetInsert");
                QCOMPARE(insert->windowTitle(), QString("Insert Optional Device Type for Selection"));
                QCOMPARE(headerTexts(ops), QStringList({"Additional could added device type", "Operation"}));
                // The upper table has one row per type the model has now.
                for (int row = 0; row < listTable->rowCount(); ++row)
                    list << listTable->item(row, 0)->text();
                // The operation tells the present state: 02-B is in the list and reads "Insert",
                // 03-C is not and reads "Remove".
                for (int row = 0; row < ops->rowCount(); ++row)
                    operations << rowTexts(ops, row).join(' ');
                // Only the operations can be edited.
                QTest::mouseDClick(listTable->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(listTable, 0, 0));
                QTest::mouseDClick(ops->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(ops, 0, 0));
                QVERIFY(!listTable->indexWidget(listTable->model()->index(0, 0)));
                QVERIFY(!ops->indexWidget(ops->model()->index(0, 0)));
                // Row 1 is 03-C. Inserting it adds a third row to the list at once, which the next
                // line reads at index 2.
                QVERIFY(chooseInCell(ops, 1, 1, "Insert"));
                afterInsert = listTable->model()->index(2, 0).data().toString().split('\n');
                // Removing 02-B as well changes the list and touches the default type, so closing
                // has two edits to drop.
                QVERIFY(chooseInCell(ops, 0, 1, "Remove"));
                insert->close();
            });
            // Row 1 is model 2. The press returns after the insert dialog has closed, so the lines
            // below already see the outcome.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 1, 3));
            QCOMPARE(m->index(1, 3).data().toString(), QString("01-A\n02-B\n"));
            QCOMPARE(m->index(1, 2).data().toString(), QString("02-B"));
            QCOMPARE(inode(file), before);
            QCOMPARE(storedModel("2")->listDevType, QStringList({"01-A", "02-B"}));

            // Removing every allowed type keeps the default; Ok writes the file.
            answerInsertDialog(driver, [&](QWidget* insert) {
                // Model 1 has the single type 04-D, so this removal leaves its list empty.
                QVERIFY(chooseInCell(insert->findChild<QTableWidget*>("tableWidgetInsert"), 0, 1, "Remove"));
                QTest::mouseClick(insert->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            });
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 0, 3));
            QCOMPARE(m->index(0, 3).data().toString(), QString());
            // With no type left there is nothing to replace the default with, so it stays.
            QCOMPARE(m->index(0, 2).data().toString(), QString("04-D"));
            QVERIFY(inode(file) != before);
            const SpecPtr stored = storedModel("1");
            QVERIFY(stored);
            QCOMPARE(stored->listDevType, QStringList());
            // Removing a type from the list does not take it out of the insertable ones, so it can
            // be inserted again.
            QCOMPARE(stored->listDevTypeCanInsert, QStringList({"04-D"}));
            // The closed dialog's edits went nowhere.
            QCOMPARE(storedModel("2")->listDevType, QStringList({"01-A", "02-B"}));
        }));
        QCOMPARE(list, QStringList({"01-A", "02-B"}));
        QCOMPARE(operations, QStringList({"02-B Insert", "03-C Remove"}));
        QCOMPARE(afterInsert, QStringList({"03-C"}));
        QVERIFY(driver.errors().isEmpty());
    }

    // Ok after removing the default type: the file written by that Ok holds
    // the corrected default, as the table and the record do.
    void insertDialogOkCorrectsTheDefault()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        // The default 02-B is also the first of two allowed types; once it is removed, 03-C is the
        // only one that can take its place.
        QVERIFY(writeModels({model("1002", "02-B", {"02-B", "03-C"}, {"02-B", "03-C"})}));

        ModalDriver driver;
        TestWindow w;
        QVERIFY(w.clickItem({"1-Main"}));
        QVERIFY(inDialog(driver, w, "btnModuleType", [&](nodeTransDlg* dialog) {
            auto* view = dialog->findChild<QTableView*>("tableView");
            answerInsertDialog(driver, [&](QWidget* insert) {
                QVERIFY(chooseInCell(insert->findChild<QTableWidget*>("tableWidgetInsert"), 0, 1, "Remove"));
                QTest::mouseClick(insert->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            });
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(view, 0, 3));
            // The new default is checked in the table, then in the manager's record, and after
            // closing in the file, as each of them could keep the old value on its own.
            QCOMPARE(view->model()->index(0, 2).data().toString(), QString("03-C"));
            const SpecPtr shown = dialog->treeNode()->pManager->m_mapData.value("1002").value<SpecPtr>();
            QVERIFY(shown);
            QCOMPARE(shown->defaultDevType, QString("03-C"));
        }));
        const SpecPtr stored = storedModel("1002");
        QVERIFY(stored);
        QCOMPARE(stored->listDevType, QStringList({"03-C"}));
        QCOMPARE(stored->defaultDevType, QString("03-C"));
        QVERIFY(driver.errors().isEmpty());
    }

    // With no models both buttons still emit their signal, but with an empty list, and no further
    // dialog may open.
    void noModelsNoTransfer()
    {
        FixtureProject fixture;
        QVERIFY(fixture.isValid());
        QVERIFY(writeModels({}));
        ModalDriver driver;
        TestWindow w;
        QVERIFY(w.clickItem({"1-Main"}));
        Transfer transfer;
        QVERIFY(inDialog(driver, w, "btnModuleType", [&](nodeTransDlg* dialog) {
            auto* view = dialog->findChild<QTableView*>("tableView");
            QCOMPARE(view->model()->rowCount(), 0);
            // The four columns stay without any rows; the hidden code column is taken off, which
            // leaves three.
            QCOMPARE(view->horizontalHeader()->count() - view->horizontalHeader()->hiddenSectionCount(), 3);
            record(dialog, &transfer);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnDownload"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnUpload"), Qt::LeftButton);
            // Leaves time for a dialog that would ask for a link to show up before the count
            // below.
            QTest::qWait(50);
        }));
        QCOMPARE(transfer.count, 2);
        QVERIFY(transfer.list.isEmpty());
        // No link was asked for.
        QCOMPARE(driver.seen().size(), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_typeDialogs)
#include "tst_typeDialogs.moc"
