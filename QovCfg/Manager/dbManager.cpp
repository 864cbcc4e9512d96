#include "dbManager.h"

#include "COM/ProjectLock.h"
#include "DbTransaction.h"
#include "ProjectDbCheck.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

namespace {
const char* const kProjectConnection = "QovCfg";

// SQLITE_READONLY and its extended codes.
bool isReadOnlyRefusal(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == 8;
}

// What SQLite said when it last refused to attach a Log.db.
QSqlError& logAttachRefusal()
{
    static QSqlError error;
    return error;
}

// Why SQLite refused a write as read-only: the project's folder moved or
// went while open (SQLite then refuses every write to its files), or the
// read-only project's reason. Empty when neither explains it.
QString readOnlyText()
{
    const QString moved = ProjectLock::movedText();
    return moved.isEmpty() ? ProjectLock::writeRefusal() : moved;
}

// Lets the connection write or not, as the open project's access says.
void applyAccess(QSqlDatabase& db)
{
    if (!db.isOpen())
        return;
    const QString why = ProjectLock::writeRefusal(db.databaseName());
    DbTransaction* tx = DbTransaction::of(db);
    // A new connection writes: nothing to do while the project may be written.
    if (tx && tx->writeRefusal() == why && why.isEmpty())
        return;
    if (tx)
        tx->setWriteRefusal(why);
    // A write outside any transaction is refused by SQLite itself.
    QSqlQuery query(db);
    if (!query.exec(why.isEmpty() ? QStringLiteral("PRAGMA query_only = 0") : QStringLiteral("PRAGMA query_only = 1")))
        qWarning().noquote() << "the project's access could not be set:" << query.lastError().text();
}

QString zoneKey(const QSqlQuery& query)
{
    return QStringLiteral("%1").arg(query.value(0).toInt(), 6, 10, QLatin1Char('0'));
}

QMap<QString, QString> zoneMap(QSqlQuery& query)
{
    QMap<QString, QString> map;
    while (query.next())
        map.insert(zoneKey(query), query.value(1).toString());
    return map;
}
}

dbManager::dbManager(QObject* parent)
    : QObject(parent)
{
}

dbManager::~dbManager() = default;

bool dbManager::answerRows(const QList<EventPtr>&, AnswerRows*)
{
    return false;
}

bool dbManager::sentRows(const QList<QVariant>&, QStringList*, AnswerRows*)
{
    return false;
}

void dbManager::requestResetTree()
{
    if (m_nResetHold > 0) {
        m_bResetPending = true;
        return;
    }
    emit sigResetTree();
}

void dbManager::holdResetTree()
{
    ++m_nResetHold;
}

void dbManager::releaseResetTree()
{
    if (m_nResetHold > 0 && --m_nResetHold == 0 && m_bResetPending) {
        m_bResetPending = false;
        emit sigResetTree();
    }
}

QString dbManager::projectConnection()
{
    return QLatin1String(kProjectConnection);
}

QString dbManager::logSchema()
{
    return QStringLiteral("qovlog");
}

bool dbManager::hasLogSchema()
{
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    if (!query.exec(QStringLiteral("PRAGMA database_list")))
        return false;
    while (query.next()) {
        if (query.value(1).toString() == logSchema())
            return true;
    }
    return false;
}

bool dbManager::attachLog()
{
    QSqlDatabase db = QSqlDatabase::database(projectConnection(), false);
    if (!db.isOpen())
        return false;
    if (hasLogSchema())
        return true;
    // Only a Log.db that is there: attaching would make an empty one.
    const QString logFile = QFileInfo(db.databaseName()).absolutePath() + QStringLiteral("/Log.db");
    const DbTransaction* tx = DbTransaction::of(db);
    if (!QFileInfo(logFile).isFile() || (tx && tx->depth() > 0))
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(logSchema()));
    query.addBindValue(logFile);
    logAttachRefusal() = query.exec() ? QSqlError() : query.lastError();
    if (logAttachRefusal().type() != QSqlError::NoError) {
        qWarning().noquote() << "the log database could not be attached to the project:" << query.lastError().text();
        return false;
    }
    return true;
}

QSqlError dbManager::logAttachError()
{
    return logAttachRefusal();
}

void dbManager::setPanelType(int type)
{
    m_nPanelType = type;
}

void dbManager::initData(int panelId, int id)
{
    m_nPanelId = panelId;
    m_nId = id;
}

QString dbManager::getKey(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QString();
}

QVariant dbManager::getVariant(const QSqlQuery& query)
{
    Q_UNUSED(query)
    return QVariant();
}

dbManager::WriteResult dbManager::saveValue(QVariant value)
{
    Q_UNUSED(value)
    return WriteResult::refused(tr("this table stores no records"));
}

bool dbManager::saveValue(QList<EventPtr> events)
{
    // A node with no records of its own to upload (a controller) stores
    // nothing of the answers, and nothing of them is refused.
    Q_UNUSED(events)
    return true;
}

dbManager::WriteResult dbManager::setDefault(const QString& key)
{
    // A table without defaults keeps its rows: nothing to store.
    Q_UNUSED(key)
    return WriteResult();
}

QVariant dbManager::deepCopy(QVariant value)
{
    Q_UNUSED(value)
    return QVariant();
}

namespace {
int g_busyTimeoutMs = dbManager::BusyTimeoutMs;
}

int dbManager::busyTimeoutMs()
{
    return g_busyTimeoutMs;
}

void dbManager::setBusyTimeoutMs(int ms)
{
    g_busyTimeoutMs = ms > 0 ? ms : BusyTimeoutMs;
}

QString dbManager::busyTimeoutOption()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeoutMs);
}

bool dbManager::loadDb(const QString& name, const QString& connName)
{
    // A foreign file, or one whose tables cannot be read, never becomes the
    // project database: checked before the connection leaves the file it is on.
    if (connName == projectConnection() && !isOpenOn(connName, name) && !ProjectDbCheck::isUsable(name)) {
        qDebug() << "Open database failed!";
        return false;
    }
    if (connName.isEmpty())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    else if (QSqlDatabase::contains(connName))
        m_db = QSqlDatabase::database(connName, false);
    else
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);

    // The same file stays open as it is: other managers may be inside a
    // transaction or reading on this connection.
    if (isOpenOn(m_db.connectionName(), name)) {
        if (m_db.connectionName() == projectConnection())
            attachLog(); // a Log.db made since the open
        applyAccess(m_db);
        return true;
    }
    // A new file ends whatever was open on the connection, open levels included.
    if (m_db.isOpen())
        m_db.close();
    if (DbTransaction* tx = DbTransaction::of(m_db))
        tx->reset();

    m_db.setDatabaseName(name);
    m_db.setConnectOptions(busyTimeoutOption());
    if (!m_db.open()) {
        qDebug() << "Open database failed!";
        return false;
    }
    if (m_db.connectionName() == projectConnection())
        attachLog();
    applyAccess(m_db);
    return true;
}

void dbManager::applyWriteRefusal(const QString& connName)
{
    if (!QSqlDatabase::contains(connName))
        return;
    QSqlDatabase db = QSqlDatabase::database(connName, false);
    applyAccess(db);
}


bool dbManager::isOpenOn(const QString& connName, const QString& name)
{
    if (!QSqlDatabase::contains(connName))
        return false;
    const QSqlDatabase db = QSqlDatabase::database(connName, false);
    return db.isOpen() && db.databaseName() == name;
}

bool dbManager::releaseDB(const QString& connName)
{
    if (!QSqlDatabase::contains(connName))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::database(connName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connName);
    return true;
}

bool dbManager::transaction()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    return tx && tx->begin();
}

bool dbManager::commit()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    if (!tx)
        return false;
    if (tx->commit())
        return true;
    // A level the database would not end must not stay open: every later
    // edit on the connection would go down with it.
    tx->rollback();
    return false;
}

dbManager::WriteResult dbManager::beginWrite()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    if (!tx)
        return WriteResult::refused(tr("the project database is not open"));
    if (tx->begin())
        return WriteResult();
    return WriteResult::refused(tx->lastError(), !tx->writeRefusal().isEmpty());
}

dbManager::WriteResult dbManager::commitWrite()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    if (!tx)
        return WriteResult::refused(tr("the project database is not open"));
    if (tx->commit())
        return WriteResult();
    const QString why = tx->lastError();
    // As commit(): the level the database would not end is undone.
    tx->rollback();
    return WriteResult::refused(why);
}

bool dbManager::rollback()
{
    DbTransaction* tx = DbTransaction::of(m_db);
    return tx && tx->rollback();
}

QMap<QString, QVariant> dbManager::handleData(const QString& sql)
{
    QMap<QString, QVariant> map;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    const bool ok = m_db.isOpen() && query.exec(sql);
    noteRead(query, ok);
    if (!ok)
        return map;
    takeColumns(query.record());
    while (query.next()) {
        const QString key = rowKey(query);
        if (!key.isNull())
            map.insert(key, getVariant(query));
    }
    return map;
}

void dbManager::noteRead(const QSqlQuery& query, bool ok)
{
    if (ok) {
        m_readRefusal.clear();
        return;
    }
    const QSqlError error = query.lastError();
    m_readRefusal = !m_db.isOpen() ? tr("the project database is not open")
        : error.databaseText().isEmpty() ? error.text().trimmed()
                                         : error.databaseText();
    if (m_readRefusal.isEmpty())
        m_readRefusal = tr("the project refused the read");
    qWarning().noquote() << metaObject()->className() << "rows not read:" << m_readRefusal;
}

dbManager::WriteResult dbManager::refusedUnread() const
{
    if (isRead())
        return WriteResult();
    return WriteResult::refused(tr("it was not read (%1)").arg(m_readRefusal));
}

QString dbManager::keyText(const QVariant& value)
{
    // The texts of small numbers are made once and shared by every row map:
    // a site holds a hundred thousand keys, most of them the same few hundred.
    static const QVector<QString> shared = [] {
        QVector<QString> texts;
        for (int i = 0; i < 1024; ++i)
            texts << QString::number(i);
        return texts;
    }();
    if (value.userType() == QMetaType::LongLong) {
        const qlonglong number = value.toLongLong();
        if (number >= 0 && number < shared.size())
            return shared.at(int(number));
    }
    return value.toString();
}

QString dbManager::rowKey(const QSqlQuery& query)
{
    const QString key = getKey(query);
    return isPositiveNumber(key) ? key : QString();
}

bool dbManager::isPositiveNumber(const QString& text)
{
    // Most keys are plain digits without a leading zero, short enough for an
    // int: those need no conversion (a loop table reads thousands of them).
    const int size = text.size();
    if (size > 0 && size < 10 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9')) {
        const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        if (std::all_of(text.cbegin(), text.cend(), digit))
            return true;
    }
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    return ok && number >= 1;
}

void dbManager::takeColumns(const QSqlRecord& record)
{
    Q_UNUSED(record)
}

int dbManager::getPanelType()
{
    return m_nPanelType;
}

void dbManager::setCancelState(bool cancel)
{
    m_bCancel = cancel;
}

bool dbManager::getCancelState()
{
    return m_bCancel;
}

void dbManager::sltRecvAllData(QList<EventPtr> events)
{
    m_import = ImportResult();
    // A manager that stores through a path of its own and only answers no
    // is refused all the same.
    if (!saveValue(events) && !m_import.refused && !m_bCancel) {
        refuseImport();
        qWarning().noquote() << metaObject()->className() << "upload not stored:" << m_import.reason;
    }
}

bool dbManager::execLogged(QSqlQuery& query, QString* refusal)
{
    const WriteResult result = execWrite(query);
    if (!result.stored && refusal)
        *refusal = result.reason;
    return result.stored;
}

dbManager::WriteResult dbManager::execWrite(QSqlQuery& query)
{
    // A statement the database could not even prepare (a locked or damaged
    // file) is not run: running it would only report its bound values.
    const QSqlError prepareError = query.lastError();
    if (prepareError.type() == QSqlError::NoError && query.exec())
        return WriteResult();
    const QSqlError error = prepareError.type() != QSqlError::NoError ? prepareError : query.lastError();
    qWarning().noquote() << "statement refused:" << query.lastQuery() << "-" << error.text();
    // A project open read-only, or moved away while open, says so, not
    // SQLite's words for it.
    const QString readOnly = isReadOnlyRefusal(error) ? readOnlyText() : QString();
    if (!readOnly.isEmpty())
        return WriteResult::refused(readOnly, true);
    WriteResult result =
        WriteResult::refused(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    result.message = error.text();
    return result;
}

dbManager::WriteResult dbManager::refusalOf(const DbTransaction::Scope& tx)
{
    WriteResult result = WriteResult::refused(tx.refusal(), tx.readOnly());
    result.message = tx.message();
    return result;
}

void dbManager::putRow(const QString& key, const QVariant& value)
{
    const auto it = m_mapData.find(key);
    const bool existed = it != m_mapData.end();
    if (m_pImportRows)
        m_pImportRows->append({key, existed ? it.value() : QVariant(), existed});
    if (existed)
        it.value() = value;
    else
        m_mapData.insert(key, value);
}

void dbManager::putBack(const QVector<NotedRow>& noted)
{
    // Latest first: a row the import set twice gets its first old value.
    for (auto row = noted.crbegin(); row != noted.crend(); ++row) {
        if (row->existed)
            m_mapData.insert(row->key, row->value);
        else
            m_mapData.remove(row->key);
    }
}

void dbManager::refuseImport(const QString& reason)
{
    m_import.refused = true;
    m_import.stored = 0;
    m_import.reason = reason;
    if (m_import.reason.isEmpty())
        m_import.reason = tr("the project refused to store it");
}

bool dbManager::importStore(const QList<EventPtr>& list, const StoreFunction& storeOne, int& progress)
{
    // The map as it was, to put back if the import is undone: the rows the
    // import set, or for a manager that does not note them, a whole copy.
    QVector<NotedRow> noted;
    const bool noting = notesImportRows();
    if (noting)
        noted.reserve(list.size()); // one allocation, not one per growth
    const QMap<QString, QVariant> mapBefore = noting ? QMap<QString, QVariant>() : m_mapData;
    QVector<NotedRow>* const outerRows = qExchange(m_pImportRows, noting ? &noted : nullptr);
    m_import = ImportResult();
    QString refusal;
    DbTransaction::Scope tx(m_db);
    bool stored = tx.isOpen();
    if (!stored)
        refusal = tx.refusal();
    for (int i = 0; stored && i < list.size() && !m_bCancel; ++i) {
        const StoreResult result = storeOne(list.at(i));
        switch (result.kind) {
        case StoreSkipped:
            break;
        case StoreDone:
            ++m_import.stored;
            emit sigSendSaveProcess(progress++);
            break;
        case StorePassed:
            emit sigSendSaveProcess(progress++);
            break;
        case StoreFailed:
            // The database may have rolled everything back already; going on
            // would store the remaining records one by one outside it.
            qWarning().noquote() << metaObject()->className() << "import stopped at answer" << i + 1
                                 << "of" << list.size();
            stored = false;
            refusal = result.reason.isEmpty()
                ? tr("answer %1 of %2 could not be stored").arg(i + 1).arg(list.size())
                : tr("answer %1 of %2 could not be stored (%3)").arg(i + 1).arg(list.size()).arg(result.reason);
            break;
        }
    }
    // A whole set cancelled part way keeps nothing of it: the old set stays.
    const bool dropped = stored && m_bCancel && !keepsImportPartOnCancel();
    if (stored && !dropped) {
        stored = tx.commit();
        if (!stored)
            refusal = tx.refusal();
    }
    m_pImportRows = outerRows;
    if (!stored || dropped) {
        tx.rollback();
        if (noting)
            putBack(noted);
        else
            m_mapData = mapBefore;
        m_import.stored = 0;
        m_import.notes.clear();
    }
    if (!stored) {
        refuseImport(refusal);
        qWarning().noquote() << metaObject()->className() << "import undone: nothing of it is stored";
    }
    return stored && !dropped;
}

bool dbManager::importEvents(const QList<EventPtr>& list, const StoreFunction& storeOne)
{
    int progress = list.size();
    holdResetTree();
    const bool stored = importStore(list, storeOne, progress);
    releaseResetTree();
    emit sigSendSaveProcess(progress);
    emit sigRefreshUI();
    return stored;
}

namespace {
quint64 g_undoGroup = 0;     // the open group, 0 when none
quint64 g_undoGroups = 0;    // groups opened so far
} // namespace

void dbManager::openUndoGroup()
{
    g_undoGroup = ++g_undoGroups;
}

void dbManager::closeUndoGroup()
{
    g_undoGroup = 0;
}

quint64 dbManager::undoGroup()
{
    return g_undoGroup;
}

void dbManager::note(const UndoNote& note)
{
    if (g_undoGroup != 0 && m_nUndoGroup == g_undoGroup && !m_undoList.isEmpty()) {
        m_undoList.last().append(note);
    } else {
        m_undoList.append(UndoEntry{note});
        m_nUndoGroup = g_undoGroup;
    }
    emit sigUndoEnabled(true);
}

QVariantList dbManager::storedValues(const QVariant& record) const
{
    Q_UNUSED(record)
    return QVariantList();
}

bool dbManager::storesSame(const QVariant& a, const QVariant& b) const
{
    const QVariantList values = storedValues(a);
    return !values.isEmpty() && values == storedValues(b);
}

bool dbManager::insertUndoList(QString key, QVariant oldValue)
{
    const QVariant copied = deepCopy(oldValue);
    if (copied.isNull())
        return false;
    note(UndoNote{key, copied, {}});
    return true;
}

void dbManager::insertUndoStep(const std::function<WriteResult()>& step)
{
    if (step)
        note(UndoNote{QString(), QVariant(), step});
}

void dbManager::dropLastUndo()
{
    if (m_undoList.isEmpty())
        return;
    m_undoList.last().removeLast();
    if (m_undoList.last().isEmpty())
        m_undoList.removeLast();
    emit sigUndoEnabled(!m_undoList.isEmpty());
}

void dbManager::putBackUndone(const QVector<Replaced>& replaced)
{
    // Latest first: a row set twice gets the value it had before the first.
    for (auto row = replaced.crbegin(); row != replaced.crend(); ++row) {
        if (row->hadValue)
            m_mapData.insert(row->key, row->value);
        else
            m_mapData.remove(row->key);
    }
}

dbManager::WriteResult dbManager::undo()
{
    if (m_undoList.isEmpty())
        return WriteResult();
    const UndoEntry entry = m_undoList.takeLast();
    QVector<Replaced> replaced;
    WriteResult result;
    // Newest note first: a row the action changed twice ends as it was
    // before the action.
    for (int i = entry.size() - 1; result.stored && i >= 0; --i) {
        const UndoNote& note = entry.at(i);
        if (note.step) {
            result = note.step();
            continue;
        }
        const auto it = m_mapData.constFind(note.key);
        const bool hadValue = it != m_mapData.constEnd();
        replaced.append({note.key, hadValue, hadValue ? it.value() : QVariant()});
        m_mapData.insert(note.key, note.value);
        result = saveValue(note.value);
    }
    if (!result.stored) {
        // The database keeps the newer values (the caller's transaction
        // takes back what was stored of them): so do the row map and the list.
        putBackUndone(replaced);
        m_undoList.append(entry);
        return result;
    }
    m_undone = {true, entry, replaced};
    emit sigUndoEnabled(!m_undoList.isEmpty());
    emit sigRefreshUI();
    return result;
}

void dbManager::revertUndo()
{
    if (!m_undone.valid)
        return;
    m_undone.valid = false;
    putBackUndone(m_undone.replaced);
    m_undoList.append(m_undone.entry);
    m_undone.replaced.clear();
    emit sigUndoEnabled(true);
    emit sigRefreshUI();
}

eumControllerType dbManager::getPanelType(int panelId)
{
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.prepare(QStringLiteral("select ControllerType from ControllerInfo where ControllerID = ?;"));
    query.addBindValue(panelId);
    if (!query.exec() || !query.next())
        return UNKOWN;
    return static_cast<eumControllerType>(query.value(0).toInt());
}

QMap<QString, QString> dbManager::getDevNumMap(int devType, QString zoneNo)
{
    QMap<QString, QString> map;
    bool numeric = false;
    zoneNo.trimmed().toInt(&numeric, 10);
    if (!numeric)
        return map; // an empty or non-numeric zone text selects no zone
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    query.prepare(QStringLiteral(
        "select ZoneLocalNo, Description from DeviceInfo where DeviceType = ? "
        "and CAST(ZoneNo AS int) = CAST(? AS int) and ZoneLocalNo <> '0' "
        "group by ZoneLocalNo order by ZoneLocalNo;"));
    query.addBindValue(devType);
    query.addBindValue(zoneNo);
    if (!query.exec())
        return map;
    const int width = config::instance()->getSysSetXmlInfo().devNumWidth;
    while (query.next()) {
        const QString key = QStringLiteral("%1").arg(query.value(0).toInt(), width, 10, QLatin1Char('0'));
        map.insert(key, query.value(1).toString());
    }
    return map;
}

QMap<QString, QString> dbManager::getZoneMapByDevType(int devType)
{
    // Every zone that some device refers to, whatever its type: the callers
    // also pass the "any device" type codes, which no device row carries.
    Q_UNUSED(devType)
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    if (!query.exec(QStringLiteral(
            "select ZoneNo,Description from ZoneInfo where ZoneNo in "
            "(select ZoneNo from DeviceInfo where CAST(ZoneNo AS int)>0 group by ZoneNo) "
            "order by ZoneNo")))
        return {};
    return zoneMap(query);
}

QMap<QString, QString> dbManager::getAllZoneMap()
{
    // SQLite reads a negative limit as none at all.
    const int limit = qMax(0, config::instance()->getSysSetXmlInfo().nMaxZone);
    QSqlQuery query(QSqlDatabase::database(projectConnection(), false));
    if (!query.exec(QStringLiteral("select ZoneNo,Description from ZoneInfo order by id limit %1")
                        .arg(limit)))
        return {};
    return zoneMap(query);
}
