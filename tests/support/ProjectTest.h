#ifndef PROJECTTEST_H
#define PROJECTTEST_H

#include "TempProject.h"

#include "COM/global.h"
#include "Comm/CfgEvent.h"

#include <QObject>
#include <QScopedPointer>
#include <QtTest>

// Base of the test classes whose every test function works on a fresh new
// project (TempProject), gone again after it. The records and events are
// known to QVariant and QSignalSpy.
class ProjectTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerRecordMetaTypes();
        CfgEvent::registerMetaTypes();
    }
    void init()
    {
        m_project.reset(new TempProject);
        QVERIFY(m_project->isValid());
    }
    void cleanup() { m_project.reset(); }

protected:
    QScopedPointer<TempProject> m_project;
};

#endif // PROJECTTEST_H
