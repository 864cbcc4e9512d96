/*
 * Exports the records of one project node as sheets of a workbook. A save opens its own workbook
 * and hands it to writeTo, which runs six sheet writers in turn; each tests the kind of the
 * manager and returns at once when it is not its own. The panel type decides which columns, key
 * layout and time form are used, so manager and panel type have to be set first. Rows go out one
 * by one through writeExcelRow, which also lets events run, so a cancel can arrive between two
 * rows; the writers test that flag and writeTo then reports failure.
 */
#include "Excel/excelManager.h"

#include "COM/DeviceFields.h"
#include "COM/DeviceTexts.h"
#include "COM/KeyPanel.h"
#include "COM/ZoneSettings.h"
#include "Excel/WzExcel.h"
#include "Manager/devManager.h"
#include "Manager/formulaManager.h"
#include "Manager/handKeyManager.h"
#include "Manager/logManager.h"
#include "Manager/repeaterManager.h"
#include "Manager/zoneManager.h"

#include <QCoreApplication>

namespace {

// The key and LED counts bound the lists saveZcb writes and fix the places of rows; the VelaN
// count is also its progress total, however many records the node holds.
const int kVelaNKeys = KeyPanel::keys(CONTROLLER_VelaN);
const int kEventSliceMs = 15;
const int kLumoxLeds = KeyPanel::leds(Lumox_LPCB);
const int kLumoxKeys = KeyPanel::keys(Lumox_LPCB);

QString padded3(int value)
{
    return DeviceTexts::padded(value, 3);
}

// Any value but 0 counts as online.
QString onlineText(int online)
{
    return online != 0 ? QStringLiteral("Online") : QStringLiteral("Offline");
}

// These texts are not passed through tr(), unlike the headers, so they read the same in every
// interface language.
QString actionText(int action)
{
    switch (action) {
    case HKACTION_START_ON: return QStringLiteral("Start");
    case HKACTION_START_OFF: return QStringLiteral("Stop");
    case HKACTION_ACTIVE_ON: return QStringLiteral("Action");
    case HKACTION_ACTIVE_OFF: return QStringLiteral("Active Off");
    case HKACTION_FAULT_ON: return QStringLiteral("Fault");
    case HKACTION_FAULT_OFF: return QStringLiteral("Fault Off");
    case HKACTION_SUPERVISORY_ON: return QStringLiteral("Supervisory");
    case HKACTION_SUPERVISORY_OFF: return QStringLiteral("Supervisory Off");
    default: return QStringLiteral("UNKOWN");
    }
}

// The action field of a zone LED is read with other constants than that of a device LED;
// hk2QStringList picks the reader by keyDefineType.
QString zoneStateText(int action)
{
    switch (action) {
    case HKACTION_SUPERVISORY: return QStringLiteral("Fault/DISABLE");
    case HKACTION_ZONETEST: return QStringLiteral("Test");
    case HKACTION_ACTIVE: return QStringLiteral("ALARM");
    default: return QStringLiteral("UNKOWN");
    }
}

QString operationText(int action)
{
    switch (action) {
    case HKACTION_START: return QStringLiteral("Start/Stop");
    case HKACTION_ISOLATE: return QStringLiteral("Disable/Enable");
    default: return QStringLiteral("UNKOWN");
    }
}

// An unlisted colour gives an empty cell, not the "UNKOWN" of the action texts.
QString colorText(int color)
{
    switch (color) {
    case COLOR_RED: return QStringLiteral("Red");
    case COLOR_YELLOW: return QStringLiteral("Yellow");
    case COLOR_GREEN: return QStringLiteral("Green");
    case COLOR_GRAY: return QStringLiteral("Gray");
    case COLOR_WHITE: return QStringLiteral("White");
    default: return QString();
    }
}

// The cells of the fields a family has, in column order.
QStringList pick(const QStringList& cells, const QList<int>& fields)
{
    // The fields are indexes into the full row: cells {a, b, c} with fields {2, 0} give {c, a}. An
    // index past the end gives an empty cell, so the columns after it do not shift.
    QStringList picked;
    picked.reserve(fields.size());
    for (int field : fields)
        picked << cells.value(field);
    return picked;
}

QStringList blankRow(int columns)
{
    // This gives a list of empty cells, not an empty list: the row has to be as wide as the header
    // to cover older texts in each column.
    QStringList row;
    for (int c = 0; c < columns; ++c)
        row << QString();
    return row;
}

} // namespace

excelManager::excelManager(QObject* parent)
    : QObject(parent)
{
}

excelManager::~excelManager() = default;

void excelManager::setDbManager(dbManager* manager)
{
    // The writers get this manager as an argument, while beginSheet and getSaveCount read the
    // member again during the run; exchanging it before the run ends would mix two nodes.
    m_pManager = manager;
}

void excelManager::setPanelType(int nPanelType)
{
    m_nPanelType = nPanelType;
}

int excelManager::getSaveCount()
{
    if (!m_pManager)
        return 0;
    // The sum matches saveLog, which counts its rows on through all pages: pages of 3, 0 and 5
    // records give a total of 8.
    if (const logManager* logs = dynamic_cast<logManager*>(m_pManager)) {
        int sum = 0;
        for (int page = LOGTYPE_ALARM; page <= LOGTYPE_ALLEVENTS; ++page)
            sum += logs->m_hashLogNum.value(static_cast<LOGTYPE>(page), 0);
        return sum;
    }
    // A manager of no sheet kind has nothing to export.
    if (!dynamic_cast<devManager*>(m_pManager) && !dynamic_cast<handKeyManager*>(m_pManager)
        && !dynamic_cast<formulaManager*>(m_pManager) && !dynamic_cast<zoneManager*>(m_pManager)
        && !dynamic_cast<repeaterManager*>(m_pManager))
        return 0;
    // For the numbered sheets this size is also the last key looked up, so records are expected
    // under the keys "1" up to the size.
    return m_pManager->m_mapData.size();
}

int excelManager::progressTotal()
{
    // The key page reports positions on the panel, not records, so its end is the fixed key count.
    if (m_nPanelType == CONTROLLER_VelaN && dynamic_cast<handKeyManager*>(m_pManager))
        return kVelaNKeys;
    return getSaveCount();
}

void excelManager::sltCanceled()
{
    // The flag is all that is set here: the row loops test it and leave, and writeTo turns it into
    // a false result.
    m_bCanceled = true;
}

bool excelManager::save(const QString& fileName)
{
    m_ownExcel.reset(new WzExcel);
    m_ownExcel->setFileName(fileName);
    if (!m_ownExcel->open(false, false)) {
        m_error = m_ownExcel->errorString();
        return false;
    }
    // From here on a failure is carried in `saved` instead of returning, so that close() is
    // reached on every path.
    bool saved = writeTo(m_ownExcel.get());
    // A node with nothing to export writes no file.
    if (saved && m_sheets.isEmpty()) {
        // Each writer that accepts the manager begins its sheet before it looks at records, so a
        // known node without records still gives a sheet with its header. No sheet at all means a
        // null manager or one of no exportable kind.
        m_error = tr("The data is empty");
        saved = false;
    }
    // Only a workbook this save started has the default sheet to lose; a
    // workbook the user chose keeps its own "Sheet1".
    if (saved && m_ownExcel->isNewWorkbook())
        m_ownExcel->deleteWorkSheet(QStringLiteral("Sheet1"));
    // Reached with `saved` true only after a complete run; a cancelled or failed one goes straight
    // to close().
    if (saved && !m_ownExcel->save()) {
        m_error = m_ownExcel->errorString();
        saved = false;
    }
    m_ownExcel->close();
    return saved;
}

bool excelManager::writeTo(WzExcel* excel)
{
    m_nLastValue = 0;
    // The list holds the sheets of this run only; save() reads it to see whether anything was
    // written.
    m_sheets.clear();
    // Lookups already attached to the workbook are used again, so several nodes written into one
    // workbook share the same zones, specs and device types.
    if (!excel->lookups())
        excel->setLookups(ExportLookupsPtr(new ExportLookups));
    // Has to be set before the writers run: zoneName and devInfo2QStringList use it without a null
    // check.
    m_lookups = excel->lookups();
    // Zones that could not be read would be written as "Undefined" beside
    // every device: no sheet is written from them.
    if (!m_lookups->zonesUnread().isEmpty()
        && (dynamic_cast<devManager*>(m_pManager) || dynamic_cast<repeaterManager*>(m_pManager))) {
        m_error = tr("The zones could not be read: %1").arg(m_lookups->zonesUnread());
        return false;
    }
    // Set only while the writers run. Outside that time writeExcelRow finds null and does nothing.
    m_pExcel = excel;

    saveLoop(m_pManager);
    saveZcb(m_pManager);
    saveFormula(m_pManager);
    saveZone(m_pManager);
    saveLog(m_pManager);
    saveRepeater(m_pManager);
    m_pExcel = nullptr;
    // A cancel puts no text in m_error, so an empty error beside a false result points to a
    // cancel.
    if (m_bCanceled || !m_error.isEmpty())
        return false;

    // Rows that were missing still count: the run ends where it was told to.
    const int total = progressTotal();
    // If a log page counts 5 records but only 3 come back, the last value reported is 3 and this
    // adds the closing 5.
    if (total > 0 && m_nLastValue != total)
        report(total);
    return true;
}

void excelManager::report(int value)
{
    // Remembered so that writeTo can tell whether the run already ended at its total.
    m_nLastValue = value;
    emit sigSendSaveProcess(value);
}

void excelManager::writeExcelRow(int row, QStringList list)
{
    if (!m_pExcel)
        return;
    // Rows count from 1 and row 1 is the header, so the first record of a sheet goes to row 2.
    m_pExcel->insertRow(row, list);
    // Lets the progress dialog repaint and its Cancel button through, often
    // enough for the eye and the hand; every row would cost more than the row.
    if (!m_eventTimer.isValid() || m_eventTimer.elapsed() >= kEventSliceMs) {
        // Other slots may run inside this call, sltCanceled among them, so a caller has to test
        // m_bCanceled again before its next row.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Restarted after the events were handled, so the slice measures the time spent on rows
        // and not that spent on events.
        m_eventTimer.start();
    }
}

void excelManager::beginSheet(const QString& name, const QStringList& header)
{
    // The zones are the whole project's; every other node is one panel's.
    const int panelId = dynamic_cast<zoneManager*>(m_pManager) ? 0 : m_pManager->m_nPanelId;
    // The name that comes back may differ from the one asked for, so that one is recorded. The
    // rows that follow name no sheet, so the claim has to come before them.
    const QString sheet = m_pExcel->claimWorkSheet(name, panelId);
    if (!m_sheets.contains(sheet))
        m_sheets << sheet;
    writeExcelRow(1, header);
}

void excelManager::saveNumberedRows(dbManager* manager, const QString& sheet, const QStringList& header,
                                    const RowBuilder& build)
{
    beginSheet(sheet, header);
    // Record i is stored under the key of its number, goes to row i + 1 and reports i: record "1"
    // lands in row 2. The limit is read anew on each pass, as events may run between rows.
    for (int i = 1; !m_bCanceled && i <= getSaveCount(); ++i) {
        // value(), not operator[]: a missing key must not become a record.
        const QVariant record = manager->m_mapData.value(QString::number(i));
        // An invalid record never reaches the builder; a builder that finds a null pointer inside
        // a valid one returns an empty list, which clears the row in the same way.
        const QStringList row = record.isValid() ? build(i, record) : QStringList();
        // A missing record clears its row: a sheet written into keeps no
        // older texts there.
        writeExcelRow(i + 1, row.isEmpty() ? blankRow(header.size()) : row);
        // Reported for missing records too, so the values rise without gaps.
        report(i);
    }
}

void excelManager::saveLoop(dbManager* manager)
{
    if (!dynamic_cast<devManager*>(manager) || m_bCanceled)
        return;
    // The columns the device table shows for the family: what its frame carries.
    const QList<int> fields = DeviceFields::deviceFields(m_nPanelType);
    // The twelve captions stand in the order of the cells of devInfo2QStringList. The same field
    // indexes cut both, so a column added or moved here has to change there as well.
    const QStringList header{tr("Loop"), tr("Zone No."), tr("Zone"), DeviceFields::idCaption(m_nPanelType),
                             tr("Spec"), tr("Device Type"), tr("Sensitivity"), tr("LED setting"),
                             tr("Heat Alarm Mode Setting"), tr("Day/Night"), tr("Description"), tr("Online")};
    // The builder holds `fields` by reference, which works because saveNumberedRows calls it
    // before returning and does not keep it.
    saveNumberedRows(manager, tr("Loop") + QString::number(manager->m_nId), pick(header, fields),
                     [this, &fields](int, const QVariant& v) {
                         const DevInfoPtr dev = v.value<DevInfoPtr>();
                         return dev ? pick(devInfo2QStringList(dev), fields) : QStringList();
                     });
}

void excelManager::saveZcb(dbManager* manager)
{
    handKeyManager* keys = dynamic_cast<handKeyManager*>(manager);
    if (!keys || m_bCanceled)
        return;
    beginSheet(tr("ZCP") + QString::number(manager->m_nId),
               {tr("No."), tr("Function"), tr("Zone"), tr("DeviceIndex"), tr("DeviceType"), tr("Operation"),
                tr("Status"), tr("LEDColor")});
    // Rows and progress values keep their places when a list is short.
    auto writeList = [this](const QList<HKPtr>& list, int count, int first) {
        // `count` cuts a list that is too long, the list's size ends a short one. `first` is the
        // progress value of the first entry, and its row is one further down because of the
        // header.
        for (int pos = 0; pos < count && pos < list.size(); ++pos) {
            if (m_bCanceled)
                return;
            writeExcelRow(first + pos + 1, list.at(pos) ? hk2QStringList(list.at(pos)) : QStringList());
            report(first + pos);
        }
    };
    if (m_nPanelType == CONTROLLER_VelaN) {
        writeList(keys->m_listKey, kVelaNKeys, 1);
    } else {
        writeList(keys->m_listLed, kLumoxLeds, 1);
        // The keys start after the full LED block even when the LED list is short: with 10 LEDs
        // the first key would report 11 and stand in row 12.
        writeList(keys->m_listKey, kLumoxKeys, kLumoxLeds + 1);
    }
}

void excelManager::saveFormula(dbManager* manager)
{
    formulaManager* formulas = dynamic_cast<formulaManager*>(manager);
    if (!formulas || m_bCanceled)
        return;
    // All four sheets are begun in this order unless the run is cancelled; a type without formulas
    // leaves a sheet with only its header.
    const QList<QPair<FormulaType, QString>> sheets{
        {FormulaType_Alarm, tr("Formula_Alarm")},
        {FormulaType_Fault, tr("Formula_Fault")},
        {FormulaType_Action, tr("Formula_Active")},
        {FormulaType_Mix, tr("Formula_Mix")}};
    // Runs on through the four sheets, so progress does not fall back when a new sheet begins.
    int count = 0;
    for (const auto& sheet : sheets) {
        beginSheet(sheet.second, {tr("Id"), tr("Description")});
        const QList<FormulaPtr> list = formulas->m_hashFormula.value(sheet.first);
        for (int p = 1; p <= list.size(); ++p) {
            if (m_bCanceled)
                return;
            // The Id is the place in the list, counted from 1, and not a number stored with the
            // formula: the first one is Id 1 in row 2.
            writeExcelRow(p + 1, {QString::number(p), formulaManager::getLinkageFormulaText(list.at(p - 1))});
            report(++count);
        }
    }
}

void excelManager::saveZone(dbManager* manager)
{
    if (!dynamic_cast<zoneManager*>(manager) || m_bCanceled)
        return;
    // Same order as the nine cells of zone2QStringList; here no columns are cut, whatever the
    // panel type.
    const QStringList header{tr("Zone No."), tr("Zone Name"), tr("FontColor"), tr("Panel Id"), tr("Walk Test"),
                             tr("PreMode"), tr("SounderMode"), tr("ReSounderMode"), tr("DelayMode")};
    saveNumberedRows(manager, tr("Zone"), header, [this](int, const QVariant& v) {
        const ZoneInfoPtr zone = v.value<ZoneInfoPtr>();
        return zone ? zone2QStringList(zone) : QStringList();
    });
}

void excelManager::saveLog(dbManager* manager)
{
    logManager* logs = dynamic_cast<logManager*>(manager);
    if (!logs || m_bCanceled)
        return;
    // The times are stored in the form of the node's panel type; a log node
    // built below its panel may not have been told that type.
    if (logs->getPanelType() != m_nPanelType)
        logs->setPanelType(m_nPanelType);
    // Indexed by the LOGTYPE value itself, so the names have to follow the order of that enum,
    // starting at 0 and reaching LOGTYPE_ALLEVENTS.
    const QStringList sheets{tr("Log_Alarm"), tr("Log_Supervisory"), tr("Log_Fault"),
                             tr("Log_Disable"), tr("Log_Status"), tr("Log_AllEvents")};
    const QStringList header{tr("Time"), tr("Event Type"), tr("Code"), tr("Dev Type"), tr("Details"), tr("Panel")};
    int count = 0;
    for (int page = LOGTYPE_ALARM; page <= LOGTYPE_ALLEVENTS; ++page) {
        beginSheet(sheets.at(page), header);
        const int n = logs->m_hashLogNum.value(static_cast<LOGTYPE>(page), 0);
        if (n > 0) {
            // Newest first; a page shorter than its count writes what it has.
            const QList<LogInfoPtr> records = logs->getLog(static_cast<LOGTYPE>(page), 0, n);
            // A page the store would not read is not an empty page: the run
            // fails, and the workbook is not saved with a header-only sheet.
            if (!logs->isRead()) {
                // A set m_error is what makes writeTo return false; the bare return alone would
                // look like success.
                m_error = tr("The log could not be read: %1").arg(logs->readRefusal());
                return;
            }
            for (int i = 0; i < records.size(); ++i) {
                if (m_bCanceled)
                    return;
                // Read from the back: of 3 records, the one at index 2 goes to row 2 and the one
                // at index 0 to row 4.
                const LogInfoPtr log = records.at(records.size() - 1 - i);
                writeExcelRow(i + 2, log ? log2QStringList(log) : QStringList());
                report(++count);
            }
        }
        // Catches a cancel that came with the header of an empty page or with the last row of a
        // page, where the inner loop does not test again.
        if (m_bCanceled)
            return;
    }
}

void excelManager::saveRepeater(dbManager* manager)
{
    if (!dynamic_cast<repeaterManager*>(manager) || m_bCanceled)
        return;
    const QList<int> fields = DeviceFields::repeaterFields(m_nPanelType);
    // Same order as the seven cells of repeater2QStringList, as `fields` picks from both.
    const QStringList header{tr("Address"), tr("Zone No."), tr("Zone"), tr("Dev ID"), tr("Device Type"),
                             tr("Description"), tr("Online")};
    saveNumberedRows(manager, tr("Repeater"), pick(header, fields), [this, &fields](int, const QVariant& v) {
        const RepeaterInfoPtr repeater = v.value<RepeaterInfoPtr>();
        return repeater ? pick(repeater2QStringList(repeater), fields) : QStringList();
    });
}

QString excelManager::zoneName(const QString& zoneNo) const
{
    // A number missing from the zones gives "Undefined". Zones that could not be read do not get
    // this far, since writeTo refuses them first.
    const auto& zones = m_lookups->zones();
    const auto it = zones.constFind(zoneNo);
    return it != zones.cend() ? it.value() : tr("Undefined");
}

QStringList excelManager::devInfo2QStringList(QSharedPointer<DeviceInfo> dev)
{
    const SpecPtr spec = m_lookups->spec(dev->nSpec);
    // The type as the device table shows it.
    const DevTypePtr type = m_lookups->deviceType(dev->nDeviceType);
    // Every column of every family is filled here; the caller picks those the panel type has. An
    // unknown spec and an unknown type have different fallback texts.
    return {QString::number(dev->nLoopId),
            dev->strZoneNo,
            zoneName(dev->strZoneNo),
            padded3(dev->nZoneLocalNo),
            spec ? spec->name : tr("Undefined"),
            DeviceTexts::devTypeText(dev->nDeviceType, type ? type->strName : QStringLiteral("USER DEFINED")),
            DeviceFields::sensitivityText(m_nPanelType, dev->strProperty1),
            dev->strProperty2,
            dev->strProperty3,
            DeviceFields::dayNightText(dev->nDeviceType, dev->nDayNight),
            dev->strDescription,
            onlineText(dev->nIsOnline)};
}

QStringList excelManager::hk2QStringList(QSharedPointer<HandKey> key)
{
    const QString no = (key->type == KEY ? QStringLiteral("KEY") : QStringLiteral("LED")) + QString::number(key->id);
    const QString devType = QString::number(key->devType);
    // An LED uses the colour column in each of its cases. What it does goes to Status for a device
    // or a zone, but to Operation for a key action.
    if (key->type == LED) {
        const QString color = colorText(key->color);
        switch (key->keyDefineType) {
        case HK_DEVICE:
            return {no, tr("Status"), key->zone, key->devNum, devType, QString(), actionText(key->keyActionType), color};
        case HK_ZONE:
            return {no, tr("Zone Indication"), key->zone, QString(), QString(), QString(),
                    zoneStateText(key->keyActionType), color};
        case HK_ACTION:
            return {no, tr("Key Action"), key->zone, key->devNum, devType, operationText(key->keyActionType),
                    QString(), color};
        default:
            return {no, tr("UNDEFINE"), QString(), QString(), QString(), QString(), QString(), color};
        }
    }
    // A type that is neither LED nor KEY gets only its number cell, under the "LED" prefix chosen
    // above.
    if (key->type != KEY)
        return {no};
    if (m_nPanelType == CONTROLLER_VelaN)
        return velaNKey2QStringList(*key);
    // Keys carry no colour, so the last cell stays empty; the empty cells keep the row at the
    // eight columns of the header.
    switch (key->keyDefineType) {
    case HK_ZONE:
        return {no, tr("Zone Sounder"), key->zone, QString(), QString(), QString(), QString(), QString()};
    case HK_ACTION:
        return {no, tr("Key Action"), key->zone, key->devNum, devType, operationText(key->keyActionType),
                QString(), QString()};
    default:
        return {no, tr("UNDEFINE"), QString(), QString(), QString(), QString(), QString(), QString()};
    }
}

// A VelaN key as its page shows it: silence, one device started (devNum:
// loop x 1000 + address) or a zone shown, in the key editor's words, and no
// field its function does not show, whatever the row holds besides.
QStringList excelManager::velaNKey2QStringList(const HandKey& key)
{
    const HandKey shown = KeyPanel::velaNShown(key);
    // The device number is shown only for a key that starts a device: loop 2, address 15 reads
    // 2015.
    const QString device = shown.keyDefineType == HK_DEVICE ? shown.devNum : QString();
    return {QStringLiteral("KEY") + QString::number(key.id), KeyPanel::velaNFunctionText(shown.keyDefineType),
            shown.zone, device, QString(), QString(), QString(), QString()};
}

// The settings read as the zone table reads them (ZoneSettings).
QStringList excelManager::zone2QStringList(QSharedPointer<ZoneInfo> zone)
{
    // The colour is written with its alpha first, as #AARRGGBB: opaque red is #ffff0000. The
    // property indexes 0 to 3 follow the order of the last four captions in saveZone.
    return {zone->strZoneId,
            zone->strDescription,
            zone->foreColor.name(QColor::HexArgb),
            QString::number(zone->nPanelId),
            ZoneSettings::text(ZoneSettings::WalkTest, zone->nWalkTest),
            ZoneSettings::text(ZoneSettings::PreMode, zone->nProperty[0]),
            ZoneSettings::text(ZoneSettings::SounderMode, zone->nProperty[1]),
            ZoneSettings::text(ZoneSettings::ReSoundMode, zone->nProperty[2]),
            ZoneSettings::text(ZoneSettings::DelayMode, zone->nProperty[3])};
}

// Times in the form the log viewer shows for the panel: panels that send no
// year show none.
QStringList excelManager::log2QStringList(QSharedPointer<LogInfo> log)
{
    // The device type stays a bare number here, where the loop sheet shows it as text.
    return {logManager::formatTime(log->dtShowTime, m_nPanelType),
            log->strRecordName,
            log->strDeviceNumber,
            QString::number(log->nDeviceType),
            log->strContent,
            QString::number(log->nControllerId)};
}

QStringList excelManager::repeater2QStringList(QSharedPointer<RepeaterInfo> repeater)
{
    // The device number is written without the padding the loop sheet gives it, and the type is a
    // fixed text for every repeater.
    return {QString::number(repeater->nOneCode),
            repeater->strZoneNo,
            zoneName(repeater->strZoneNo),
            QString::number(repeater->nZoneLocalNo),
            QStringLiteral("40-Repeater"),
            repeater->strDescription,
            onlineText(repeater->nIsOnline)};
}
