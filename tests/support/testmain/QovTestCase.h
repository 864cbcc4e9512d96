#ifndef QOVTESTCASE_H
#define QOVTESTCASE_H

// The test programs of an area are linked into one executable: each test
// file registers its test class under its file's name, and the executable's
// main() runs the one named by its first argument (CTest passes it). This
// header is included first in every test file (it is the tests' precompiled
// header), so that QTEST_MAIN and its kin register instead of defining
// main(). A test class still runs alone in its own process, with the
// application object its macro asks for.

#include <QtTest/QtTest>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace QovTestCase {

using Main = int (*)(int argc, char* argv[]);

struct Entry
{
    const char* file;
    Main main;
};

// Every test file's entry, in the order of static initialisation.
inline QVector<Entry>& entries()
{
    static QVector<Entry> all;
    return all;
}

struct Registration
{
    Registration(const char* file, Main main) { entries().append({file, main}); }
};

} // namespace QovTestCase

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN

#define QOV_REGISTER_TEST_MAIN(TestObject, body) \
    static int qovTestMain_##TestObject(int argc, char* argv[]) { body } \
    static const QovTestCase::Registration qovTestRegistration_##TestObject(__FILE__, qovTestMain_##TestObject);

#define QTEST_MAIN(TestObject) QOV_REGISTER_TEST_MAIN(TestObject, QTEST_MAIN_IMPL(TestObject))

#define QTEST_GUILESS_MAIN(TestObject) \
    QOV_REGISTER_TEST_MAIN(TestObject, \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        QCoreApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv);)

#define QTEST_APPLESS_MAIN(TestObject) \
    QOV_REGISTER_TEST_MAIN(TestObject, \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv);)

#endif // QOVTESTCASE_H
