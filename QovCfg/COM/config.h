#ifndef CONFIG_H
#define CONFIG_H

#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// Panel type number of a controller. Stored in the project database and sent
// to panels, so every value is fixed. Only 22, 160 and 241 select links,
// protocols and manager behaviour; the others are named only.
enum eumControllerType : int {
    UNKOWN = 0,
    CONTROLLER_Vela = 20,
    CONTROLLER_VelaN = 22,
    CONTROLLER_VelaEN = 25,
    CONTROLLER_Lumo8 = 160,
    Lumox = 240,
    Lumox_LPCB = 241,
    ZSERIES = 250
};

// Machine kind of a controller record (ControllerInfo.MachineType).
enum Lumox_MachineType : int {
    Lumox_Panel = 0,
    Lumox_Repeater = 1
};

// File kind of a device picture.
enum eumImageType : int {
    ICO = 0,
    PNG = 1
};

// One device type of the project's SysSet.xml.
struct DeviceType
{
    uchar uchEventType;     // an eumEventType value
    bool bCanEdit;
    bool bCanEvac;
    bool bCanInvert;
    bool bCanSilenced;
    bool bCanStart;
    int id;                 // the device type code
    bool bIsGas;
    bool bIsPasProperty;
    bool bIsSounder;
    int moduleType;
    QString strName;
    QString strPicture;     // picture file base name

    DeviceType()
        : uchEventType(0), bCanEdit(false), bCanEvac(false), bCanInvert(false),
          bCanSilenced(false), bCanStart(false), id(0), bIsGas(false),
          bIsPasProperty(false), bIsSounder(false), moduleType(0)
    {
    }

    // Fills the record from the attributes of one <Type> element. An absent
    // attribute or a text that is no decimal integer reads as 0 / false.
    void invoke(const QMap<QString, QString>& attrs)
    {
        id = attrInt(attrs, QStringLiteral("id"));
        uchEventType = static_cast<uchar>(attrInt(attrs, QStringLiteral("EventType")) & 0xFF);
        bCanEdit = attrInt(attrs, QStringLiteral("canEdit")) != 0;
        bCanEvac = attrInt(attrs, QStringLiteral("canEvac")) != 0;
        bCanInvert = attrInt(attrs, QStringLiteral("canInvert")) != 0;
        bCanSilenced = attrInt(attrs, QStringLiteral("canSilenced")) != 0;
        bCanStart = attrInt(attrs, QStringLiteral("canStart")) != 0;
        bIsGas = attrInt(attrs, QStringLiteral("isGas")) != 0;
        bIsPasProperty = attrInt(attrs, QStringLiteral("isPASProperty")) != 0;
        bIsSounder = attrInt(attrs, QStringLiteral("isSounder")) != 0;
        moduleType = attrInt(attrs, QStringLiteral("moduleType"));
        strName = attrs.value(QStringLiteral("name"));
        strPicture = attrs.value(QStringLiteral("picture"));
    }

    // Only codes up to 80 can be gas devices.
    bool isGasType() const { return id <= 80 ? bIsGas : false; }

    bool isUndefine() const
    {
        return strName.contains(QStringLiteral("UNDEFINE"))
               || strName.contains(QString::fromUtf8("\xE6\x9C\xAA\xE5\xAE\x9A\xE4\xB9\x89"));
    }

private:
    static int attrInt(const QMap<QString, QString>& attrs, const QString& name)
    {
        return attrs.value(name).toInt(); // 0 when absent or not a number
    }
};
typedef QSharedPointer<DeviceType> DevTypePtr;

// The contents of the project's SysSet.xml. Copies share the DeviceType
// objects of the hash.
struct SysSetXmlInfo
{
    QString strProjectName;
    QString strProjectNote;
    int nMaxZone;
    int nMaxDevInLoop;
    int devtypeWidth;
    int devNumWidth;
    eumControllerType controllerType;
    QHash<int, DevTypePtr> deviceType;

    SysSetXmlInfo() { init(); }

    void init()
    {
        strProjectName.clear();
        strProjectNote.clear();
        nMaxZone = 0;
        nMaxDevInLoop = 242;
        devtypeWidth = 2;
        devNumWidth = 3;
        controllerType = Lumox_LPCB;
        deviceType.clear();
    }
};

Q_DECLARE_METATYPE(DeviceType)
Q_DECLARE_METATYPE(DeviceType*)
Q_DECLARE_METATYPE(DevTypePtr)

#include <QDomDocument>
#include <QObject>
#include <QVector>

class QPixmap;

// The settings of the open project (its SysSet.xml) and the device pictures.
// A process-wide singleton on the GUI thread.
class config : public QObject
{
    Q_OBJECT
public:
    static config* instance();

    // The counts a settings file may hold: what the panels can take.
    static constexpr int MaxZoneQty = 3000;
    static constexpr int MaxDevInLoop = 255;

    // Reads <path>/SysSet.xml. A file that cannot be read, or holds a count
    // outside what the panels can take, leaves the settings as they were
    // (readError() and the message log say why) and forgets the stored file,
    // so that later stores never land in another project's file or in the
    // refused one.
    void initSysSetXml(const QString& path);
    // Why the last read of a settings file was refused, naming the file and
    // the place; empty after a read that succeeded.
    QString readError() const { return m_strReadError; }
    SysSetXmlInfo getSysSetXmlInfo();
    // Replaces the settings and stores them in the file read last. A device
    // type the file has no entry for gets one. False, with lastError() saying
    // why, when no file was read, it cannot be parsed (it is then left alone)
    // or it cannot be written (the old content stays).
    bool setSysSetXmlInfo(SysSetXmlInfo info);
    // Why the last read or store of the settings file failed; empty after
    // one that succeeded.
    QString lastError() const { return m_strLastError; }

    // Never null; the cache owns it.
    QPixmap* getDeviceImage(int devType);
    QString devType2name(uchar devType);
    QString getDevImgPath(int devType, eumImageType imageType);

    QDomDocument getXmlDoc(const QString& fileName, bool* bOk);
    bool saveXmlDoc(QDomDocument doc, const QString& fileName);
    QMap<QString, QString> attrib2Map(QDomNode node);
    QHash<int, DevTypePtr> getDevTypes(QDomElement root);
    void setDevTypes(QHash<int, DevTypePtr> hash, QDomElement root);

private:
    config();
    void addTypeElement(int id, const DeviceType& type, QDomElement root, QVector<QDomElement>* elements);
    QString countOutOfRange(const QString& fileName, const QDomElement& root);

    static config* m_instance;
    QString m_strSysSetXmlPath;
    QString m_strLastError;
    QString m_strReadError;
    SysSetXmlInfo m_sysSetXmlInfo;
    QHash<int, QPixmap*> m_images;
};

#endif // CONFIG_H
