#include "config.h"

#include "COM/AppDir.h"

#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>

config* config::m_instance = nullptr;

namespace {
const char* const kSysSetFile = "/SysSet.xml";

int intAttribute(const QMap<QString, QString>& attributes, const QString& name)
{
    return attributes.value(name).toInt(nullptr, 10);
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// A picture name from the settings names a file in devico/ only when it
// cannot reach outside that folder.
bool isPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

QDomElement settingsElement(const QDomElement& root)
{
    return root.firstChildElement(QStringLiteral("ShareSetting")).firstChildElement(QStringLiteral("SysSettings"));
}

QDomElement controllerTypeElement(const QDomElement& root)
{
    return root.firstChildElement(QStringLiteral("LumoxFireController"))
        .firstChildElement(QStringLiteral("Controller"))
        .firstChildElement(QStringLiteral("ControllerType"));
}

// Taken once: a node list is live and walks the document again after every
// change made through it.
QVector<QDomElement> typeElements(const QDomElement& root)
{
    QVector<QDomElement> elements;
    const QDomElement types = root.firstChildElement(QStringLiteral("LumoxFireController"))
                                  .firstChildElement(QStringLiteral("DeviceType"));
    if (types.isNull())
        return elements;
    const QDomNodeList list = types.elementsByTagName(QStringLiteral("Type"));
    const int count = list.count();
    elements.reserve(count);
    for (int i = 0; i < count; ++i)
        elements << list.at(i).toElement();
    return elements;
}
}

config::config()
    : QObject(nullptr)
{
    m_sysSetXmlInfo.init();
}

config* config::instance()
{
    if (!m_instance)
        m_instance = new config();
    return m_instance;
}

void config::initSysSetXml(const QString& path)
{
    const QString fileName = path + QLatin1String(kSysSetFile);
    bool ok = false;
    const QDomDocument doc = getXmlDoc(fileName, &ok);
    if (!ok) {
        m_strSysSetXmlPath.clear();
        return;
    }
    m_strSysSetXmlPath = fileName;

    const QDomElement root = doc.documentElement();
    const QMap<QString, QString> settings = attrib2Map(settingsElement(root));
    m_sysSetXmlInfo.init();
    m_sysSetXmlInfo.strProjectName = settings.value(QStringLiteral("projectName"));
    m_sysSetXmlInfo.strProjectNote = settings.value(QStringLiteral("projectNote"));
    m_sysSetXmlInfo.controllerType = Lumox_LPCB;
    m_sysSetXmlInfo.nMaxZone = intAttribute(settings, QStringLiteral("MaxZone"));
    m_sysSetXmlInfo.deviceType = getDevTypes(root);
    m_sysSetXmlInfo.nMaxDevInLoop =
        intAttribute(attrib2Map(controllerTypeElement(root)), QStringLiteral("deviceInLoop"));
}

SysSetXmlInfo config::getSysSetXmlInfo()
{
    return m_sysSetXmlInfo;
}

bool config::setSysSetXmlInfo(SysSetXmlInfo info)
{
    const SysSetXmlInfo before = m_sysSetXmlInfo;
    m_sysSetXmlInfo = info;
    if (m_strSysSetXmlPath.isEmpty())
        return false;

    bool ok = false;
    QDomDocument doc = getXmlDoc(m_strSysSetXmlPath, &ok);
    if (!ok)
        return false; // never replace a file we could not understand

    const QDomElement root = doc.documentElement();
    QDomElement settings = settingsElement(root);
    if (!settings.isNull()) {
        settings.setAttribute(QStringLiteral("projectName"), info.strProjectName);
        settings.setAttribute(QStringLiteral("projectNote"), info.strProjectNote);
        settings.setAttribute(QStringLiteral("MaxZone"), QString::number(info.nMaxZone));
    }
    QDomElement controllerType = controllerTypeElement(root);
    if (!controllerType.isNull())
        controllerType.setAttribute(QStringLiteral("deviceInLoop"), QString::number(info.nMaxDevInLoop));
    setDevTypes(info.deviceType, root);

    // The settings in memory follow the file: a write that failed changes neither.
    if (saveXmlDoc(doc, m_strSysSetXmlPath))
        return true;
    m_sysSetXmlInfo = before;
    return false;
}

QPixmap* config::getDeviceImage(int devType)
{
    QPixmap* pixmap = m_images.value(devType, nullptr);
    if (!pixmap) {
        pixmap = new QPixmap(getDevImgPath(devType, PNG));
        m_images.insert(devType, pixmap);
    }
    return pixmap;
}

QString config::devType2name(uchar devType)
{
    const DevTypePtr type = m_sysSetXmlInfo.deviceType.value(devType);
    if (type)
        return type->strName;
    switch (devType) {
    case 91: return tr("Any Detector");
    case 92: return tr("Any Alarm");
    case 94: return tr("All Sounder");
    case 95: return tr("All Sounder/Strobe");
    default: return tr("Undefined");
    }
}

QString config::getDevImgPath(int devType, eumImageType imageType)
{
    QString picture = QStringLiteral("%1").arg(devType, 2, 10, QLatin1Char('0'));
    const DevTypePtr type = m_sysSetXmlInfo.deviceType.value(devType);
    if (type && isPlainFileName(type->strPicture))
        picture = type->strPicture;
    const QString extension = imageType == PNG ? QStringLiteral(".png") : QStringLiteral(".ico");
    const QString path = QStringLiteral("%1/devico/%2%3").arg(AppDir::path(), picture, extension);
    if (QFileInfo::exists(path))
        return path;
    return QStringLiteral("%1/devico/00%2").arg(AppDir::path(), extension);
}

QDomDocument config::getXmlDoc(const QString& fileName, bool* bOk)
{
    QDomDocument doc;
    QFile file(fileName);
    const bool ok = file.open(QIODevice::ReadOnly) && doc.setContent(&file, true);
    if (bOk)
        *bOk = ok;
    return doc;
}

bool config::saveXmlDoc(QDomDocument doc, const QString& fileName)
{
    // QDomDocument::save writes in the encoding its declaration names; make
    // that UTF-8 whatever the file said before.
    for (QDomNode node = doc.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml")) {
            const QDomNode declaration =
                doc.createProcessingInstruction(QStringLiteral("xml"),
                                                QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
            doc.replaceChild(declaration, node);
            break;
        }
    }

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    doc.save(stream, 4, QDomNode::EncodingFromTextStream);
    stream.flush();
    return stream.status() == QTextStream::Ok && file.commit();
}

QMap<QString, QString> config::attrib2Map(QDomNode node)
{
    QMap<QString, QString> map;
    if (node.isNull())
        return map;
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        map.insert(attribute.name(), attribute.value());
    }
    return map;
}

QHash<int, DevTypePtr> config::getDevTypes(QDomElement root)
{
    QHash<int, DevTypePtr> hash;
    for (const QDomElement& element : typeElements(root)) {
        DevTypePtr type(new DeviceType());
        type->invoke(attrib2Map(element));
        hash.insert(type->id, type);
    }
    return hash;
}

void config::setDevTypes(QHash<int, DevTypePtr> hash, QDomElement root)
{
    for (QDomElement element : typeElements(root)) {
        const DevTypePtr type = hash.value(element.attribute(QStringLiteral("id")).toInt(nullptr, 10));
        if (!type)
            continue;
        element.setAttribute(QStringLiteral("EventType"), QString::number(type->uchEventType));
        element.setAttribute(QStringLiteral("canEdit"), flag(type->bCanEdit));
        element.setAttribute(QStringLiteral("canEvac"), flag(type->bCanEvac));
        element.setAttribute(QStringLiteral("canInvert"), flag(type->bCanInvert));
        element.setAttribute(QStringLiteral("canSilenced"), flag(type->bCanSilenced));
        element.setAttribute(QStringLiteral("canStart"), flag(type->bCanStart));
        element.setAttribute(QStringLiteral("isGas"), flag(type->bIsGas));
        element.setAttribute(QStringLiteral("isPASProperty"), flag(type->bIsPasProperty));
        element.setAttribute(QStringLiteral("isSounder"), flag(type->bIsSounder));
        element.setAttribute(QStringLiteral("moduleType"), QString::number(type->moduleType));
        element.setAttribute(QStringLiteral("name"), type->strName);
        element.setAttribute(QStringLiteral("picture"), type->strPicture);
    }
}
