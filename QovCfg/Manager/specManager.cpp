#include "Manager/specManager.h"

#include "Comm/HeartEvent.h"
#include "COM/FileStamp.h"
#include "COM/ProjectLock.h"
#include "Comm/SpecInfoDefineEvent.h"
#include "Manager/fileManager.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextCodec>

const char* const specManager::fileHeader =
    "ERP,Device Model,Default Device Type ,Optional Device Type,"
    "Additional user defined device type,Device type ";

namespace {

const QLatin1String kAddNew("Add New");

// Counts this program's writes of model files: a write within the clock's
// resolution may leave a file's stamp as it was.
QAtomicInt g_filesWritten;

// The names of the last model file read for currentNames().
struct NamesRead
{
    QString path;
    FileStamp stamp;
    int written = -1;
    QMap<QString, QString> names;
};
const QLatin1String kUserDefine("User Define");

// The format has no escaping: a comma always splits fields, a double quote
// only encloses a list field and a line break ends a record. Values that hold
// them (texts uploaded from a panel) are written with blanks instead, so the
// file still reads back as the same records.
QString plainValue(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// A list item must in addition not split into two items.
QString plainItem(const QString& text)
{
    QString item = plainValue(text);
    item.replace(QLatin1Char(';'), QLatin1Char(' '));
    return item;
}

} // namespace

specManager::specManager()
    : dbManager(nullptr)
{
}

void specManager::setFilePath(const QString& path)
{
    m_path = path + QStringLiteral("/spec_EN.csv");
    m_bPathFixed = true;
}

void specManager::initData(int panelId, int id)
{
    Q_UNUSED(panelId)
    Q_UNUSED(id)
    // The file of the project open now, not of the one open at the first load.
    if (!m_bPathFixed) {
        const QString project = fileManager::getPrjPath();
        m_path = project.isEmpty() ? QString()
                                   : project + QStringLiteral("/csvconfig/spec_EN.csv");
    }
    m_mapData.clear();
    m_map.clear();
    m_strReadError.clear();
    readFile();
}

void specManager::readFile()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // UTF-8 as the writer writes it; a byte-order mark is honoured.
    const QByteArray data = file.readAll();
    file.close();
    QTextCodec* codec = QTextCodec::codecForUtfText(data, QTextCodec::codecForName("UTF-8"));
    const QString text = codec->toUnicode(data);

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);

    int next = 1; // the header line is skipped whatever it holds
    while (next < lines.size()) {
        const int line = next + 1;
        QString record = lines.at(next++);
        // A quoted list field runs over several lines; an unbalanced quote
        // ends at the end of the file. The parity is kept line by line, so a
        // long field is never counted again.
        bool open = record.count(QLatin1Char('"')) % 2 == 1;
        while (open && next < lines.size()) {
            if (!record.endsWith(QLatin1Char(';')))
                record += QLatin1Char(';');
            const QString& line = lines.at(next++);
            record += line;
            if (line.count(QLatin1Char('"')) % 2 == 1)
                open = false;
        }
        if (!readRecord(record, line)) {
            // Half a table would be written back as the whole one.
            qWarning().noquote() << m_strReadError;
            m_mapData.clear();
            m_map.clear();
            return;
        }
    }
}

bool specManager::readRecord(const QString& record, int line)
{
    const QStringList fields = record.split(QLatin1Char(','));
    if (fields.first().isEmpty())
        return true;
    SpecPtr spec(new Spec);
    spec->erp = fields.at(0);
    spec->name = fields.value(1);
    spec->defaultDevType = fields.value(2);
    QString refused;
    spec->listDevType = readListField(fields.value(3), &refused);
    const QString insertField = fields.value(4);
    if (!insertField.isEmpty() && refused.isEmpty())
        spec->listDevTypeCanInsert = readListField(insertField, &refused);
    if (!refused.isEmpty()) {
        m_strReadError = tr("The device model file %1 is refused: line %2: the range %3 is outside the "
                            "device type codes 0 to %4; the file is left as it is")
                             .arg(m_path)
                             .arg(line)
                             .arg(refused)
                             .arg(MaxDevTypeCode);
        return false;
    }
    m_mapData.insert(spec->erp, QVariant::fromValue(spec));
    m_map.insert(spec->name, spec->erp);
    return true;
}

QStringList specManager::readListField(QString field, QString* refused)
{
    if (field.startsWith(QLatin1Char('"')))
        field.remove(0, 1);
    if (field.endsWith(QLatin1Char('"')))
        field.chop(1);
    return unPackList(field.split(QLatin1Char(';')), refused);
}

QStringList specManager::unPackList(QStringList list, QString* refused)
{
    list.removeAll(QString());
    if (!list.isEmpty() && list.last().contains(kAddNew)) {
        list.removeLast();
        return list;
    }
    // Built afresh: expanding a range in place would move the rest of the list each time.
    QStringList items;
    items.reserve(list.size());
    for (const QString& item : qAsConst(list)) {
        if (item.contains(kUserDefine))
            continue;
        const QStringList parts = item.left(5).split(QLatin1Char('-'));
        bool isRange = false;
        const int last = parts.size() == 2 ? parts.at(1).toInt(&isRange) : 0;
        if (!isRange) {
            items << item;
            continue;
        }
        const int first = parts.at(0).toInt();
        // Only device type codes exist: a wider range would take memory for
        // thousands of types that no device can have.
        if (last > MaxDevTypeCode) {
            if (refused && refused->isEmpty())
                *refused = item;
            continue;
        }
        // A range such as 50-60 stands for one user-defined type per number.
        for (int n = first; n <= last; ++n)
            items << QStringLiteral("%1-User Define").arg(n, 2, 10, QLatin1Char('0'));
    }
    return items;
}

QString specManager::writeListField(const QStringList& items)
{
    QStringList plain;
    plain.reserve(items.size());
    for (const QString& item : items)
        plain << plainItem(item);
    if (plain.size() < 2)
        return plain.value(0);
    return QLatin1Char('"') + plain.join(QLatin1Char('\n')) + QLatin1Char('"');
}

QString specManager::recordText(const Spec& spec)
{
    const QString defaultType = plainValue(spec.defaultDevType);
    return plainValue(spec.erp) + QLatin1Char(',') + plainValue(spec.name) + QLatin1Char(',')
        + defaultType + QLatin1Char(',') + writeListField(spec.listDevType) + QLatin1Char(',')
        + writeListField(spec.listDevTypeCanInsert) + QLatin1Char(',') + defaultType
        + QLatin1Char(',') + QLatin1Char('\n');
}

bool specManager::save(bool bTrans)
{
    // A refused file stays as it is: rewriting it would drop what was refused.
    if (m_path.isEmpty() || !m_strReadError.isEmpty()) {
        m_strLastError = m_path.isEmpty() ? tr("No device model file of this project was read") : m_strReadError;
        return false;
    }
    // The models of a project open read-only stay as its writer left them.
    const QString refused = ProjectLock::writeRefusal(m_path);
    if (!refused.isEmpty()) {
        m_strLastError = refused;
        return false;
    }
    QByteArray bytes = QByteArray(fileHeader) + "\r\n";
    int progress = m_mapData.size() + 1;
    for (auto it = m_mapData.cbegin(); it != m_mapData.cend(); ++it) {
        const SpecPtr spec = it.value().value<SpecPtr>();
        if (spec)
            bytes += recordText(*spec).toUtf8();
        if (bTrans)
            emit sigSendSaveProcess(++progress);
    }
    // Written aside and renamed at the end: a failed write keeps the old file.
    // Unbuffered, so that a short write (disk full) is seen here; the commit
    // alone would not report it.
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (written && file.write(bytes) != bytes.size()) {
        m_strLastError = tr("Cannot write %1: %2").arg(m_path, file.errorString());
        file.cancelWriting();
        file.commit();
        return false;
    }
    written = written && file.commit();
    g_filesWritten.fetchAndAddRelease(1);
    m_strLastError = written ? QString() : tr("Cannot write %1: %2").arg(m_path, file.errorString());
    return written;
}

QString specManager::name2Erp(const QString& name)
{
    return m_map.value(name);
}

QMap<QString, QString> specManager::currentNames()
{
    static QMutex lock;
    static NamesRead last;
    const QString project = fileManager::getPrjPath();
    if (project.isEmpty())
        return {};
    const QString folder = project + QStringLiteral("/csvconfig");
    const QString path = folder + QStringLiteral("/spec_EN.csv");
    // Taken before the read: a write during it makes the next stamp differ.
    const int written = g_filesWritten.loadAcquire();
    const FileStamp stamp = FileStamp::of(path);
    QMutexLocker locked(&lock);
    if (last.path != path || last.stamp != stamp || last.written != written) {
        specManager reader;
        reader.setFilePath(folder);
        reader.initData(0, 0);
        last = {path, stamp, written, reader.m_map};
    }
    return last.names;
}

SpecPtr specManager::event2SpecInfo(EventPtr eventPtr, bool* bOk)
{
    if (bOk)
        *bOk = false;
    SpecPtr spec(new Spec);
    const QSharedPointer<SpecInfoDefineEvent> event = eventPtr.dynamicCast<SpecInfoDefineEvent>();
    if (!event)
        return spec;
    if (bOk)
        *bOk = true;
    spec->erp = event->m_strErp;
    spec->name = event->m_strName;
    spec->defaultDevType = event->m_strDefault;
    spec->listDevType = event->m_listDevType;
    spec->listDevTypeCanInsert = event->m_listInsert;
    return spec;
}

bool specManager::saveValue(QList<EventPtr> list)
{
    // Put back when the file refuses the upload: the models shown are the stored ones.
    const QMap<QString, QVariant> mapBefore = m_mapData;
    const auto namesBefore = m_map;
    const int count = list.size();
    int replaced = 0;
    for (const EventPtr& event : list) {
        if (m_bCancel)
            break;
        if (event.dynamicCast<HeartEvent>()) {
            emit sigSendSaveProcess(count + 1);
            continue;
        }
        bool converted = false;
        const SpecPtr spec = event2SpecInfo(event, &converted);
        if (!converted) {
            qDebug() << "convert failed";
            continue;
        }
        // An upload replaces the models the project knows and adds none.
        if (!m_mapData.contains(spec->erp))
            continue;
        const SpecPtr old = m_mapData.value(spec->erp).value<SpecPtr>();
        if (old && m_map.value(old->name) == spec->erp)
            m_map.remove(old->name);
        m_mapData.insert(spec->erp, QVariant::fromValue(spec));
        m_map.insert(spec->name, spec->erp);
        ++replaced;
        qDebug() << "spec replaced" << spec->erp << spec->name << spec->defaultDevType
                 << spec->listDevType << spec->listDevTypeCanInsert;
    }
    // Whatever the last answer was: every replaced model reaches the file.
    const bool stored = replaced == 0 || save(true);
    if (stored) {
        setImportStored(replaced);
    } else {
        m_mapData = mapBefore;
        m_map = namesBefore;
        refuseImport(m_strLastError);
    }
    emit sigRefreshUI();
    return stored;
}
