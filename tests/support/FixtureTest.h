#ifndef FIXTURETEST_H
#define FIXTURETEST_H

#include "FixtureProject.h"

#include <QObject>
#include <QtTest>

#include <memory>

// Base of the test classes whose every test function works on a fresh
// populated project, gone again after it.
class FixtureTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_fixture.reset(new FixtureProject);
        QVERIFY(m_fixture->isValid());
    }
    void cleanup() { m_fixture.reset(); }

private:
    std::unique_ptr<FixtureProject> m_fixture;
};

#endif // FIXTURETEST_H
