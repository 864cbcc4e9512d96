/*
 * Loads a project's settings file into memory, writes changes back and serves device names and
 * pictures from the loaded types. initSysSetXml() must succeed before setSysSetXmlInfo() can
 * store, because it sets the path the store writes to. A store parses the file again, edits that
 * document and replaces the file in one step, so content this code does not know is kept. Reads
 * and writes leave their outcome in m_strLastError, while m_strReadError keeps the result of the
 * last initSysSetXml().
 */
#include "config.h"

#include "COM/AppDir.h"
#include "COM/ProjectLock.h"

#include <QDebug>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>

#include <algorithm>

config* config::m_instance = nullptr;

namespace {
const char* const kSysSetFile = "/SysSet.xml";

// An absent attribute or a text that is no number gives 0.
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
    // Both separators are refused on every platform, so a settings file is judged the same
    // wherever it is opened.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}

QDomElement settingsElement(const QDomElement& root)
{
    // A missing step yields a null element, and a search below a null element yields null again,
    // so callers need only one isNull() test on the result.
    return root.firstChildElement(QStringLiteral("ShareSetting")).firstChildElement(QStringLiteral("SysSettings"));
}

QDomElement controllerTypeElement(const QDomElement& root)
{
    return root.firstChildElement(QStringLiteral("LumoxFireController"))
        .firstChildElement(QStringLiteral("Controller"))
        .firstChildElement(QStringLiteral("ControllerType"));
}

QDomElement deviceTypeElement(const QDomElement& root)
{
    return root.firstChildElement(QStringLiteral("LumoxFireController"))
        .firstChildElement(QStringLiteral("DeviceType"));
}

// The first child element of that name, made at the end of `parent` when
// there is none.
QDomElement childElement(QDomElement parent, const QString& name)
{
    // QDom objects are handles to shared nodes: `parent` comes by value, yet a child appended to
    // it lands in the document.
    QDomElement child = parent.firstChildElement(name);
    if (child.isNull())
        child = parent.appendChild(parent.ownerDocument().createElement(name)).toElement();
    return child;
}

int typeId(const QDomElement& element)
{
    return element.attribute(QStringLiteral("id")).toInt(nullptr, 10);
}

// The attributes of a type that a store writes; `id` stays as the file has it.
void writeTypeAttributes(QDomElement element, const DeviceType& type)
{
    // setAttribute adds or replaces just the attribute it names, so further attributes of an entry
    // survive a store.
    element.setAttribute(QStringLiteral("EventType"), QString::number(type.uchEventType));
    element.setAttribute(QStringLiteral("canEdit"), flag(type.bCanEdit));
    element.setAttribute(QStringLiteral("canEvac"), flag(type.bCanEvac));
    element.setAttribute(QStringLiteral("canInvert"), flag(type.bCanInvert));
    element.setAttribute(QStringLiteral("canSilenced"), flag(type.bCanSilenced));
    element.setAttribute(QStringLiteral("canStart"), flag(type.bCanStart));
    element.setAttribute(QStringLiteral("isGas"), flag(type.bIsGas));
    element.setAttribute(QStringLiteral("isPASProperty"), flag(type.bIsPasProperty));
    element.setAttribute(QStringLiteral("isSounder"), flag(type.bIsSounder));
    element.setAttribute(QStringLiteral("moduleType"), QString::number(type.moduleType));
    element.setAttribute(QStringLiteral("name"), type.strName);
    element.setAttribute(QStringLiteral("picture"), type.strPicture);
}

// Taken once: a node list is live and walks the document again after every
// change made through it.
QVector<QDomElement> typeElements(const QDomElement& root)
{
    QVector<QDomElement> elements;
    const QDomElement types = deviceTypeElement(root);
    if (types.isNull())
        return elements;
    // elementsByTagName searches at any depth and returns document order. Entries may therefore
    // have different parents, which is why addTypeElement() inserts through the parent of the
    // neighbouring entry.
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
    // The test takes no lock and relies on all callers being on the GUI thread.
    if (!m_instance)
        m_instance = new config();
    return m_instance;
}

void config::initSysSetXml(const QString& path)
{
    const QString fileName = path + QLatin1String(kSysSetFile);
    bool ok = false;
    const QDomDocument doc = getXmlDoc(fileName, &ok);
    const QDomElement root = doc.documentElement();
    // Takes the read error or the count refusal and is empty when both checks pass, so the test
    // below decides alone. Nothing of m_sysSetXmlInfo has changed up to there.
    m_strReadError = ok ? countOutOfRange(fileName, root) : m_strLastError;
    if (!m_strReadError.isEmpty()) {
        qWarning().noquote() << m_strReadError;
        m_strSysSetXmlPath.clear();
        return;
    }
    m_strSysSetXmlPath = fileName;

    const QMap<QString, QString> settings = attrib2Map(settingsElement(root));
    // Also resets the two width fields, which the file does not supply, so that nothing of the
    // project read before remains.
    m_sysSetXmlInfo.init();
    m_sysSetXmlInfo.strProjectName = settings.value(QStringLiteral("projectName"));
    m_sysSetXmlInfo.strProjectNote = settings.value(QStringLiteral("projectNote"));
    m_sysSetXmlInfo.controllerType = Lumox_LPCB;
    m_sysSetXmlInfo.nMaxZone = intAttribute(settings, QStringLiteral("MaxZone"));
    m_sysSetXmlInfo.deviceType = getDevTypes(root);
    // An absent deviceInLoop gives 0 here and replaces the 242 that init() has just set.
    m_sysSetXmlInfo.nMaxDevInLoop =
        intAttribute(attrib2Map(controllerTypeElement(root)), QStringLiteral("deviceInLoop"));
}

// A count beyond what the panels hold would make every loop or zone table
// that large (rows inserted, memory taken): such a file is refused whole.
QString config::countOutOfRange(const QString& fileName, const QDomElement& root)
{
    struct Count
    {
        QDomElement element;
        const char* attribute;
        int max;
    };
    // Each count has its own limit; a further count to be checked needs only another row here.
    const Count counts[] = {{settingsElement(root), "MaxZone", MaxZoneQty},
                            {controllerTypeElement(root), "deviceInLoop", MaxDevInLoop}};
    for (const Count& count : counts) {
        const QString name = QLatin1String(count.attribute);
        // An absent count is accepted; the load then reads it as 0.
        if (count.element.isNull() || !count.element.hasAttribute(name))
            continue;
        const QString text = count.element.attribute(name);
        bool isNumber = false;
        // Parsed wider than int, so that 5000000000 is seen as a number out of range and not as
        // text. Digits too long even for this type are caught by the pattern below.
        const qlonglong value = text.toLongLong(&isNumber, 10);
        // Text that is no number reads as 0; a number too long for any
        // integer is out of range all the same.
        const bool tooLong = !isNumber && !text.isEmpty()
            && QRegularExpression(QStringLiteral("^\\s*[-+]?\\d+\\s*$")).match(text).hasMatch();
        // Both limits are included: MaxZone 3000 passes, 3001 and -1 are refused.
        if ((isNumber && (value < 0 || value > count.max)) || tooLong)
            return tr("The settings file %1 is refused: %2=\"%3\" (line %4) is outside 0 to %5; "
                      "the file is left as it is")
                .arg(fileName, name, text)
                .arg(count.element.lineNumber())
                .arg(count.max);
    }
    return QString();
}

SysSetXmlInfo config::getSysSetXmlInfo()
{
    return m_sysSetXmlInfo;
}

bool config::setSysSetXmlInfo(SysSetXmlInfo info)
{
    // Memory takes the new settings before the file is touched. The returns for an unset path or
    // an unreadable file keep them; only a failed write goes back to `before`.
    const SysSetXmlInfo before = m_sysSetXmlInfo;
    m_sysSetXmlInfo = info;
    if (m_strSysSetXmlPath.isEmpty()) {
        m_strLastError = tr("No settings file of this project was read; the settings are not stored");
        qWarning().noquote() << m_strLastError;
        return false;
    }

    bool ok = false;
    // Parsed afresh and not rebuilt from memory, so elements the settings structure has no field
    // for are written back as they were.
    QDomDocument doc = getXmlDoc(m_strSysSetXmlPath, &ok);
    if (!ok) {
        // Never replace a file we could not understand: it may hold more than we know.
        m_strLastError = tr("%1; the file is left as it is and the settings are not stored")
                             .arg(m_strLastError);
        qWarning().noquote() << m_strLastError;
        return false;
    }

    const QDomElement root = doc.documentElement();
    QDomElement settings = settingsElement(root);
    // Only an element the file already has is updated; a missing one is not created.
    if (!settings.isNull()) {
        settings.setAttribute(QStringLiteral("projectName"), info.strProjectName);
        settings.setAttribute(QStringLiteral("projectNote"), info.strProjectNote);
        settings.setAttribute(QStringLiteral("MaxZone"), QString::number(info.nMaxZone));
    }
    QDomElement controllerType = controllerTypeElement(root);
    if (!controllerType.isNull())
        controllerType.setAttribute(QStringLiteral("deviceInLoop"), QString::number(info.nMaxDevInLoop));
    // `root` is a handle into `doc`, so the changes made through it are part of what saveXmlDoc()
    // writes.
    setDevTypes(info.deviceType, root);

    // The settings in memory follow the file: a write that failed changes neither.
    if (saveXmlDoc(doc, m_strSysSetXmlPath))
        return true;
    qWarning().noquote() << m_strLastError;
    m_sysSetXmlInfo = before;
    return false;
}

QPixmap* config::getDeviceImage(int devType)
{
    QPixmap* pixmap = m_images.value(devType, nullptr);
    if (!pixmap) {
        // A picture that cannot be loaded gives an empty pixmap, which is cached too: the pointer
        // is valid, but isNull() on the pixmap may be true.
        pixmap = new QPixmap(getDevImgPath(devType, PNG));
        m_images.insert(devType, pixmap);
    }
    return pixmap;
}

QString config::devType2name(uchar devType)
{
    // An unknown code gives a null pointer. The project's own types come first: an entry with code
    // 91 shows its own name instead of "Any Detector".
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
    // The default name is the code padded to two digits: 7 gives "07", 112 stays "112". It also
    // stands when the type's picture name is refused.
    QString picture = QStringLiteral("%1").arg(devType, 2, 10, QLatin1Char('0'));
    const DevTypePtr type = m_sysSetXmlInfo.deviceType.value(devType);
    if (type && isPlainFileName(type->strPicture))
        picture = type->strPicture;
    const QString extension = imageType == PNG ? QStringLiteral(".png") : QStringLiteral(".ico");
    // All three texts are filled in one pass, so a percent sign in the folder or picture name is
    // not taken for a placeholder.
    const QString path = QStringLiteral("%1/devico/%2%3").arg(AppDir::path(), picture, extension);
    if (QFileInfo::exists(path))
        return path;
    // Without a file for code 7, a PNG request ends at devico/00.png; that path is returned
    // without testing that it exists.
    return QStringLiteral("%1/devico/00%2").arg(AppDir::path(), extension);
}

QDomDocument config::getXmlDoc(const QString& fileName, bool* bOk)
{
    QDomDocument doc;
    QFile file(fileName);
    QString message;
    int line = 0;
    int column = 0;
    bool ok = file.open(QIODevice::ReadOnly);
    if (!ok) {
        m_strLastError = tr("Cannot read the settings file %1: %2").arg(fileName, file.errorString());
    } else if (!doc.setContent(&file, true, &message, &line, &column)) {
        ok = false;
        m_strLastError = tr("The settings file %1 is damaged: %2 (line %3, column %4)")
                             .arg(fileName, message)
                             .arg(line)
                             .arg(column);
    } else {
        // Cleared on success, so an earlier failure is not reported for this read.
        m_strLastError.clear();
    }
    // The flag is optional; a caller that passes null can tell a failure only from lastError().
    if (bOk)
        *bOk = ok;
    return doc;
}

bool config::saveXmlDoc(QDomDocument doc, const QString& fileName)
{
    // The settings of a project open read-only stay as its writer left them.
    const QString refused = ProjectLock::writeRefusal(fileName);
    if (!refused.isEmpty()) {
        m_strLastError = refused;
        return false;
    }
    // QDomDocument::save writes in the encoding its declaration names; make
    // that UTF-8 whatever the file said before.
    for (QDomNode node = doc.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml")) {
            const QDomNode declaration =
                doc.createProcessingInstruction(QStringLiteral("xml"),
                                                QStringLiteral("version=\"1.0\" encoding=\"UTF-8\""));
            doc.replaceChild(declaration, node);
            // The walk must end here: `node` has just been taken out of the document and has no
            // sibling to go on to.
            break;
        }
    }

    // QSaveFile writes to a temporary file and replaces the target only in commit(); leaving
    // without a commit keeps the old content.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        stream.setCodec(QTextCodec::codecForName("UTF-8"));
        // EncodingFromTextStream makes save() keep the codec set on the stream instead of choosing
        // one from the document.
        doc.save(stream, 4, QDomNode::EncodingFromTextStream);
        // The stream buffers its text: without the flush, a failed write might not show in
        // status(), and commit() could run before the last part reached the file.
        stream.flush();
        if (stream.status() == QTextStream::Ok && file.commit()) {
            m_strLastError.clear();
            return true;
        }
    }
    m_strLastError = tr("Cannot write the settings file %1: %2; it keeps its old content")
                         .arg(fileName, file.errorString());
    return false;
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
        // When two entries have the same id, the later one wins. An entry without an id is filed
        // under 0.
        hash.insert(type->id, type);
    }
    return hash;
}

void config::setDevTypes(QHash<int, DevTypePtr> hash, QDomElement root)
{
    QVector<QDomElement> elements = typeElements(root);
    QSet<int> inFile;
    // Entries whose code is not in the hash stay unchanged, so taking a type out of the hash does
    // not delete it from the file. Entries sharing an id all receive the same values.
    for (const QDomElement& element : qAsConst(elements)) {
        const int id = typeId(element);
        inFile.insert(id);
        if (const DevTypePtr type = hash.value(id))
            writeTypeAttributes(element, *type);
    }
    QList<int> added;
    // The hash key decides the code of a new entry, not the id inside the type. Null pointers are
    // skipped, which makes the dereference below valid.
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        if (it.value() && !inFile.contains(it.key()))
            added << it.key();
    }
    // QHash has no fixed order, and the walk in addTypeElement() needs ascending codes.
    std::sort(added.begin(), added.end());
    // Ascending codes only ever move the place forward: one walk through the
    // file's entries places them all.
    int at = 0;
    // Null when the file has no entries; addTypeElement() then creates the place for the first one
    // and moves `tail` to it.
    QDomElement tail = elements.isEmpty() ? QDomElement() : elements.last();
    for (int id : qAsConst(added))
        addTypeElement(id, *hash.value(id), root, elements, &at, &tail);
}

void config::addTypeElement(int id, const DeviceType& type, QDomElement root, const QVector<QDomElement>& elements,
                            int* at, QDomElement* tail)
{
    // An added type goes where the file's own order puts it: before the first
    // entry of a higher code, beside it, or after the last entry. The entries
    // already there keep their places; types added before it (lower codes)
    // stay before it.
    QDomElement element = root.ownerDocument().createElement(QStringLiteral("Type"));
    element.setAttribute(QStringLiteral("id"), QString::number(id));
    writeTypeAttributes(element, type);
    // `elements` holds the file's former entries only, so inserting does not shift `at`. With 1,
    // 5, 9 in the file and 3, 7, 12 added, `at` stops at 1 for 3 (before 5), at 2 for 7 (before 9)
    // and at 3 for 12, which is past the end.
    while (*at < elements.size() && typeId(elements.at(*at)) <= id)
        ++*at;
    if (*at < elements.size()) {
        // The index stays on `next`, so a following code that is also lower than it goes between
        // this new element and `next`.
        QDomElement next = elements.at(*at);
        next.parentNode().insertBefore(element, next);
    } else {
        // Past the last entry, each new element follows the previous one: after 9, the codes 12
        // and 15 are appended in that order because `tail` moves along. With no entry at all, the
        // parent elements are made where missing.
        if (!tail->isNull())
            tail->parentNode().insertAfter(element, *tail);
        else
            childElement(childElement(root, QStringLiteral("LumoxFireController")), QStringLiteral("DeviceType"))
                .appendChild(element);
        *tail = element;
    }
}
