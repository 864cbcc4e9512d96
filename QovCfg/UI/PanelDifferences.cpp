#include "UI/PanelDifferences.h"

#include "COM/DeviceFields.h"
#include "COM/ZoneSettings.h"
#include "Manager/devManager.h"
#include "Manager/repeaterManager.h"
#include "Manager/zoneManager.h"
#include "UI/Model/devModel.h"
#include "UI/Model/repeaterModel.h"
#include "UI/Model/zoneModel.h"

#include <memory>

namespace {

// A record's texts as its node's table shows them: the table's own model
// over a manager that holds only that record.
class TableTexts
{
    Q_DECLARE_TR_FUNCTIONS(PanelDifferences)
public:
    explicit TableTexts(const ComparedNode& node) : m_type(node.type)
    {
        if (node.type == bran_loop) {
            m_manager.reset(new devManager);
            m_model.reset(new devModel);
            for (int column : {devModel::ColZoneNo, devModel::ColDevId, devModel::ColModel, devModel::ColDevType,
                               devModel::ColSensitivity, devModel::ColLed, devModel::ColHaMode, devModel::ColDayNight,
                               devModel::ColDescription, devModel::ColOnline}) {
                if (DeviceFields::carriesDeviceField(node.panelType, column))
                    m_columns << column;
            }
        } else if (node.type == bran_repeater) {
            m_manager.reset(new repeaterManager);
            m_model.reset(new repeaterModel);
            for (int column : {repeaterModel::ColZoneNo, repeaterModel::ColDevId, repeaterModel::ColDevType,
                               repeaterModel::ColDescription, repeaterModel::ColOnline}) {
                if (DeviceFields::carriesRepeaterField(node.panelType, column))
                    m_columns << column;
            }
        } else if (node.type == bran_zone) {
            m_manager.reset(new zoneManager);
            m_model.reset(new zoneModel);
            // A serial panel's zone is the row its number names.
            if (!DeviceFields::isSerial(node.panelType))
                m_columns << zoneModel::ColZoneNo;
            m_columns << zoneModel::ColName;
            for (int column = zoneModel::ColWalkTest; column <= zoneModel::ColDelayMode; ++column) {
                if (ZoneSettings::carries(node.panelType, ZoneSettings::Setting(column - zoneModel::ColWalkTest)))
                    m_columns << column;
            }
        }
        if (!m_manager)
            return;
        m_manager->m_nPanelType = node.panelType;
        m_manager->m_nPanelId = node.panelId;
        m_manager->m_nId = node.id;
        m_model->setManager(m_manager.get());
    }

    bool isValid() const { return bool(m_manager); }
    const QList<int>& columns() const { return m_columns; }
    QString caption(int column) const { return m_model->headerData(column, Qt::Horizontal).toString(); }

    QString text(const QVariant& record, int column) const
    {
        m_manager->m_mapData.clear();
        m_manager->m_mapData.insert(QStringLiteral("1"), record);
        return m_model->data(m_model->index(0, column)).toString();
    }

    // The row as its table names it.
    QString rowName(const QString& key, const QVariant& record) const
    {
        if (m_type == bran_zone) {
            const ZoneInfoPtr zone = record.value<ZoneInfoPtr>();
            return tr("Zone %1").arg(zone ? zone->strZoneId : key);
        }
        return tr("Address %1").arg(key);
    }

    QString unit() const
    {
        switch (m_type) {
        case bran_zone: return tr("zones");
        case bran_repeater: return tr("repeaters");
        default: return tr("devices");
        }
    }

private:
    int m_type;
    std::unique_ptr<dbManager> m_manager;
    std::unique_ptr<baseModel> m_model;
    QList<int> m_columns;
};

} // namespace

PanelDifferences::PanelDifferences(const QList<ComparedNode>& nodes, const QString& cutShortBy)
{
    int differing = 0;
    for (const ComparedNode& node : nodes)
        compareNode(node, cutShortBy, &differing);
    const QString nothing = tr("Nothing was changed.");
    const QString said = m_summary.join(QStringLiteral("; "));
    if (cutShortBy == tr("Cancel"))
        m_endLine = tr("Compare with Panel cancelled: %1. %2").arg(said, nothing);
    else if (!cutShortBy.isEmpty())
        m_endLine = tr("Compare with Panel failed: %1 %2. %3").arg(cutShortBy, said, nothing);
    else
        m_endLine = tr("Compare with Panel done: %1. %2").arg(said, nothing);
}

QString PanelDifferences::narrowedNote()
{
    return tr("Compared as the panel holds the project's values: texts as the panel's character table and length "
              "carry them, device types, zones, sensitivity and settings as the panel's frame carries them. Fields "
              "the panel has no place for are not compared.");
}

void PanelDifferences::compareNode(const ComparedNode& node, const QString& cutShortBy, int* differing)
{
    m_nodes << node.caption;
    const TableTexts texts(node);
    if (!node.compared || !texts.isValid()) {
        m_summary << tr("%1: read; its records are not compared").arg(node.caption);
        return;
    }
    int agree = 0;
    int differ = 0;
    int onlyProject = 0;
    int read = 0;
    for (const QString& key : node.keys) {
        const QVariant project = node.project.value(key);
        if (!node.panel.contains(key)) {
            // What was not read is not missing.
            if (node.whole) {
                ++onlyProject;
                m_rows << Row{node.caption, texts.rowName(key, project), tr("Record"), tr("in the project"),
                              tr("not on the panel")};
            }
            continue;
        }
        ++read;
        const QVariant panel = node.panel.value(key);
        bool same = true;
        for (int column : texts.columns()) {
            const QString ours = texts.text(project, column);
            const QString theirs = texts.text(panel, column);
            if (ours == theirs)
                continue;
            same = false;
            m_rows << Row{node.caption, texts.rowName(key, project), texts.caption(column), ours, theirs};
        }
        ++(same ? agree : differ);
    }
    int onlyPanel = 0;
    for (auto it = node.panel.cbegin(); it != node.panel.cend(); ++it) {
        if (node.project.contains(it.key()))
            continue;
        ++onlyPanel;
        m_rows << Row{node.caption, texts.rowName(it.key(), it.value()), tr("Record"), tr("not in the project"),
                      tr("on the panel")};
    }
    *differing += differ + onlyProject + onlyPanel;
    QString line;
    if (!node.whole) {
        const QString why = cutShortBy == tr("Cancel") || cutShortBy.isEmpty()
            ? tr("before Cancel")
            : tr("before the read stopped (%1)").arg(cutShortBy);
        line = tr("%1: %2 of %3 %4 read %5; the rest not compared")
                   .arg(node.caption)
                   .arg(read)
                   .arg(node.keys.size())
                   .arg(texts.unit(), why);
        if (read > 0)
            line += tr("; of those read, %1 agree, %2 differ").arg(agree).arg(differ);
    } else if (differ + onlyProject + onlyPanel == 0) {
        line = tr("%1: all %2 %3 agree").arg(node.caption).arg(agree).arg(texts.unit());
    } else {
        line = tr("%1: %2 of %3 %4 agree; %5 differ")
                   .arg(node.caption)
                   .arg(agree)
                   .arg(node.keys.size())
                   .arg(texts.unit())
                   .arg(differ);
        if (onlyProject > 0)
            line += tr("; %1 only in the project").arg(onlyProject);
        if (onlyPanel > 0)
            line += tr("; %1 only on the panel").arg(onlyPanel);
    }
    m_summary << line;
}
