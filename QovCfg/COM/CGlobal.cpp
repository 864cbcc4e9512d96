#include "CGlobal.h"

#include "AppDir.h"

#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTextCodec>
#include <QTimer>

CGlobal* CGlobal::m_instance = nullptr;

CGlobal::CGlobal() : QObject(nullptr), m_nSerial(0), m_prj(nullptr), m_bNetMode(false) {}

CGlobal* CGlobal::instance()
{
    if (!m_instance)
        m_instance = new CGlobal;
    return m_instance;
}

int CGlobal::getSerialNo()
{
    const int serial = m_nSerial % 1000000;
    // Keep the counter inside the range so it never overflows in a long run.
    m_nSerial = (serial + 1) % 1000000;
    return serial;
}

void CGlobal::setProject(project* prj)
{
    m_prj = prj;
}

project* CGlobal::getProject() const
{
    return m_prj;
}

void CGlobal::setNetMode(bool netMode)
{
    m_bNetMode = netMode;
}

bool CGlobal::getNetMode() const
{
    return m_bNetMode;
}

int CGlobal::getSlotsCount(int panelType)
{
    return panelType == 160 ? 99 : 5;
}

bool CGlobal::IsNumeric(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString CGlobal::getLimitStr(const QString& text, int limit)
{
    const bool traditional = QFile::exists(AppDir::filePath(QStringLiteral("translations/NQovCfg_zh_TW.qm")));
    QTextCodec* codec = QTextCodec::codecForName(traditional ? "BIG5" : "GB2312");
    // A round trip through UTF-8 ends the text at its first NUL character.
    QString result = QString::fromUtf8(text.toUtf8().constData());
    if (!codec) {
        qWarning("getLimitStr: the panel character set is not available");
        return result;
    }
    while (!result.isEmpty() && codec->fromUnicode(result).size() > limit) {
        int drop = 1;
        // Never split a surrogate pair: that would leave half a character.
        if (result.size() >= 2 && result.at(result.size() - 1).isLowSurrogate()
            && result.at(result.size() - 2).isHighSurrogate())
            drop = 2;
        result.chop(drop);
    }
    return result;
}

void CGlobal::delaymsec(int msec)
{
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

void CGlobal::loadStyle()
{
    QFile file(QStringLiteral(":/qss/flatgray.css"));
    if (!file.open(QFile::ReadOnly))
        return;
    const QString sheet = QString::fromUtf8(file.readAll());
    QGuiApplication::setPalette(QPalette(QColor(sheet.mid(20, 7))));
    // styleSheet is a property of the widget application; set it by name so
    // this layer needs no widget header.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty("styleSheet", sheet);
}
