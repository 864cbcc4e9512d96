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

// CTest may run a long test file as several tests, side by side: one for
// each function split off (named as QtTest's argument) and one for the rest,
// which names the split-off functions, comma-separated, in
// QOV_TEST_SKIP_FUNCTIONS. A name there that is no test function of the file
// fails the run, so that a renamed function is never left unrun.
inline int exec(QObject* test, int argc, char* argv[])
{
    const QByteArray skip = qgetenv("QOV_TEST_SKIP_FUNCTIONS");
    if (skip.isEmpty())
        return QTest::qExec(test, argc, argv);
    const QList<QByteArray> skipped = skip.split(',');
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QList<QByteArray> found;
    bool anyLeft = false;
    const QMetaObject* meta = test->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        const QByteArray name = method.name();
        // QtTest's own rule for what is a test function.
        if (method.access() != QMetaMethod::Private || method.parameterCount() != 0
            || method.returnType() != QMetaType::Void || method.methodType() != QMetaMethod::Slot
            || name.isEmpty() || name.endsWith("_data") || name == "initTestCase"
            || name == "cleanupTestCase" || name == "init" || name == "cleanup")
            continue;
        if (skipped.contains(name)) {
            found << name;
            continue;
        }
        arguments << QString::fromLatin1(name);
        anyLeft = true;
    }
    for (const QByteArray& name : skipped) {
        if (!found.contains(name)) {
            qCritical("QOV_TEST_SKIP_FUNCTIONS names %s, which is no test function of %s", name.constData(),
                      meta->className());
            return 1;
        }
    }
    if (!anyLeft) {
        qCritical("every test function of %s is left to other tests", meta->className());
        return 1;
    }
    return QTest::qExec(test, arguments);
}

} // namespace QovTestCase

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN

#define QOV_REGISTER_TEST_MAIN(TestObject, body) \
    static int qovTestMain_##TestObject(int argc, char* argv[]) { body } \
    static const QovTestCase::Registration qovTestRegistration_##TestObject(__FILE__, qovTestMain_##TestObject);

#define QTEST_MAIN(TestObject) \
    QOV_REGISTER_TEST_MAIN(TestObject, \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        QApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        QTEST_DISABLE_KEYPAD_NAVIGATION \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QovTestCase::exec(&tc, argc, argv);)

#define QTEST_GUILESS_MAIN(TestObject) \
    QOV_REGISTER_TEST_MAIN(TestObject, \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
        QCoreApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QovTestCase::exec(&tc, argc, argv);)

#define QTEST_APPLESS_MAIN(TestObject) \
    QOV_REGISTER_TEST_MAIN(TestObject, \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QovTestCase::exec(&tc, argc, argv);)

#endif // QOVTESTCASE_H
