/*
 * Turns nodes read from a panel into the result of a comparison: one row per difference, summary
 * lines per node and a closing line. The constructor hands each node to compareNode, which matches
 * project and panel records by key. For each node a TableTexts picks the fields its type and panel
 * carry and makes their texts, for several types through the same model the node's table uses, so
 * values are compared as displayed. Records that were not read are reported apart from those that
 * differ or exist on one side.
 */
#include "UI/PanelDifferences.h"

#include "COM/DeviceFields.h"
#include "COM/RepeaterRecord.h"
#include "COM/ZoneSettings.h"
#include "Manager/FormulaText.h"
#include "Manager/devManager.h"
#include "Manager/formulaManager.h"
#include "Manager/loopsManager.h"
#include "Manager/repeaterManager.h"
#include "Manager/zcbsManager.h"
#include "Manager/zoneManager.h"
#include "UI/Model/devModel.h"
#include "UI/Model/loopsModel.h"
#include "UI/Model/repeaterModel.h"
#include "UI/Model/zcbsModel.h"
#include "UI/Model/zoneModel.h"
#include "UI/zcb/QWidgetHandKeyDefineLumox.h"
#include "UI/zcb_VelaN/QWidgetHandKeyDefine_VelaN.h"

#include <functional>
#include <memory>

namespace {

// The name of a network formula type, as the formula page's buttons name it.
QString formulaTypeName(int branch)
{
    // An empty name stands for a node that is no network formula type; compareNode then uses the
    // node's caption alone.
    switch (branch) {
    case bran_formula_alarm: return PanelDifferences::tr("Alarm");
    case bran_formula_fault: return PanelDifferences::tr("Fault");
    case bran_formula_action: return PanelDifferences::tr("Active");
    case bran_formula_mix: return PanelDifferences::tr("Mix");
    default: return QString();
    }
}

// Two devices that hold the same in every field the table reads show the
// same in every column: their texts need not be made. The packed form of
// the properties is how the store keeps their texts (a panel's answer has
// none), and no column reads it.
static_assert(sizeof(DeviceInfo) == 10 * sizeof(int) + 5 * sizeof(QString),
              "every field of DeviceInfo is weighed in sameDevice");
// A false answer is no verdict: it sends the pair on to the comparison of texts, also when a
// variant holds no device. The size check above stops the build once DeviceInfo grows, so that a
// new field is weighed for this list.
bool sameDevice(const QVariant& ours, const QVariant& theirs)
{
    const DevInfoPtr a = ours.value<DevInfoPtr>();
    const DevInfoPtr b = theirs.value<DevInfoPtr>();
    if (!a || !b)
        return false;
    return a->nPanelId == b->nPanelId && a->nLoopId == b->nLoopId && a->nOneCode == b->nOneCode
        && a->nZoneLocalNo == b->nZoneLocalNo && a->nDeviceType == b->nDeviceType && a->nPas == b->nPas
        && a->nDayNight == b->nDayNight && a->nIsOnline == b->nIsOnline && a->nSpec == b->nSpec
        && a->strZoneNo == b->strZoneNo && a->strProperty1 == b->strProperty1
        && a->strProperty2 == b->strProperty2 && a->strProperty3 == b->strProperty3
        && a->strDescription == b->strDescription;
}

// Pads to at least two places: 7 gives 07, 112 stays 112.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A record's fields as its node's table or editor shows them: for the
// tables, the table's own model over a manager that holds only that record.
class TableTexts
{
    Q_DECLARE_TR_FUNCTIONS(PanelDifferences)
public:
    // Chooses the fields by node type; their order here is the order of the difference rows. A
    // type without a branch gets no fields, isValid() turns false and compareNode reports the
    // records as not compared.
    explicit TableTexts(const ComparedNode& node) : m_type(node.type)
    {
        if (node.type == bran_loop) {
            useModel(node, new devManager, new devModel);
            m_same = sameDevice;
            for (int column : {devModel::ColZoneNo, devModel::ColDevId, devModel::ColModel, devModel::ColDevType,
                               devModel::ColSensitivity, devModel::ColLed, devModel::ColHaMode, devModel::ColDayNight,
                               devModel::ColDescription, devModel::ColOnline}) {
                // Columns the panel type does not carry are left out, or a device could differ in
                // a value the panel cannot hold.
                if (DeviceFields::carriesDeviceField(node.panelType, column))
                    addColumn(column);
            }
        } else if (node.type == bran_repeater) {
            useModel(node, new repeaterManager, new repeaterModel);
            m_same = [](const QVariant& ours, const QVariant& theirs) {
                const RepeaterInfoPtr a = ours.value<RepeaterInfoPtr>();
                const RepeaterInfoPtr b = theirs.value<RepeaterInfoPtr>();
                return a && b && RepeaterRecord::same(*a, *b);
            };
            for (int column : {repeaterModel::ColZoneNo, repeaterModel::ColDevId, repeaterModel::ColDevType,
                               repeaterModel::ColDescription, repeaterModel::ColOnline}) {
                if (DeviceFields::carriesRepeaterField(node.panelType, column))
                    addColumn(column);
            }
        } else if (node.type == bran_zone) {
            useModel(node, new zoneManager, new zoneModel);
            // A serial panel's zone is the row its number names.
            if (!DeviceFields::isSerial(node.panelType))
                addColumn(zoneModel::ColZoneNo);
            addColumn(zoneModel::ColName);
            // The setting columns run without a gap from ColWalkTest to ColDelayMode, and the
            // offset from the first is the setting.
            for (int column = zoneModel::ColWalkTest; column <= zoneModel::ColDelayMode; ++column) {
                if (ZoneSettings::carries(node.panelType, ZoneSettings::Setting(column - zoneModel::ColWalkTest)))
                    addColumn(column);
            }
        } else if (node.type == bran_loops) {
            // A slot by the name its table gives it, its card as the table
            // names it.
            useModel(node, new loopsManager, new loopsModel);
            m_unit = {tr("slot"), tr("slots")};
            // Slot keys count from 1 and model rows from 0: key 3 is named by row 2. The name
            // comes from the row, so the record is not used.
            m_rowName = [this](const QString& key, const QVariant&) {
                return m_model->data(m_model->index(key.toInt() - 1, 0)).toString();
            };
            addField(m_model->headerData(1, Qt::Horizontal).toString(),
                     [](const QVariant& v) { return v.value<CardInfo>().strName; });
        } else if (node.type == bran_zcbs) {
            useModel(node, new zcbsManager, new zcbsModel);
            m_unit = {tr("key panel count"), tr("key panel counts")};
            m_rowName = [this](const QString&, const QVariant&) {
                return m_model->data(m_model->index(0, 0)).toString();
            };
            addField(m_model->headerData(1, Qt::Horizontal).toString(),
                     [](const QVariant& v) { return QString::number(v.value<PanelCardInfo>().nZcbCount); });
        } else if (node.type == bran_formula) {
            m_unit = {tr("formula"), tr("formulas")};
            m_rowName = [](const QString& key, const QVariant&) { return tr("Formula %1").arg(key); };
            // The functions dereference the pointer, so the records must match the panel type:
            // FormulaExPtr for serial panels, FormulaPtr for the others.
            if (DeviceFields::isSerial(node.panelType)) {
                addField(tr("Formula"), [](const QVariant& v) { return v.value<FormulaExPtr>()->content; });
            } else {
                addField(tr("Matrix"),
                         [](const QVariant& v) { return formulaManager::getLinkageFormulaText(v.value<FormulaPtr>()); });
                addField(tr("Description"), [](const QVariant& v) { return v.value<FormulaPtr>()->description; });
                // What the two above do not show (title, lifetime, marks) is
                // still in the text the panel holds.
                m_whole = {tr("Formula text"), [](const QVariant& v) { return FormulaText::content(v.value<FormulaPtr>()); }};
            }
        } else if (node.type == bran_zcb) {
            m_unit = node.panelType == CONTROLLER_VelaN ? Unit{tr("key"), tr("keys")}
                                                         : Unit{tr("key or LED"), tr("keys and LEDs")};
            // Reads type and id from the record, so rowName must be given one that is present
            // here; the map key alone would not tell a key from an LED.
            m_rowName = [](const QString&, const QVariant& v) {
                const HKPtr key = v.value<HKPtr>();
                return key->type == KEY ? tr("Key %1").arg(key->id) : tr("LED %1").arg(key->id);
            };
            // Function and status as the key editors show them.
            if (node.panelType == CONTROLLER_VelaN)
                addField(tr("Function"), [](const QVariant& v) {
                    return QWidgetHandKeyDefine_VelaN::functionText(v.value<HKPtr>());
                });
            else
                addField(tr("Function"), [](const QVariant& v) {
                    return QWidgetHandKeyDefineLumox::functionText(v.value<HKPtr>());
                });
            addField(tr("Device Type"), [](const QVariant& v) { return twoDigits(v.value<HKPtr>()->devType); });
            addField(tr("Zone"), [](const QVariant& v) { return v.value<HKPtr>()->zone; });
            addField(tr("End Zone"), [](const QVariant& v) { return v.value<HKPtr>()->endZone; });
            addField(tr("Index"), [](const QVariant& v) { return v.value<HKPtr>()->devNum; });
            // A VelaN key's frame and editor have no status.
            if (node.panelType != CONTROLLER_VelaN)
                addField(tr("Status"), [](const QVariant& v) {
                    return QWidgetHandKeyDefineLumox::statusText(v.value<HKPtr>());
                });
            // Two keys give empty texts and so agree, whatever colour value they hold.
            addField(tr("LED Color"), [](const QVariant& v) {
                const HKPtr key = v.value<HKPtr>();
                return key->type == LED ? QString::number(key->color) : QString();
            });
        }
    }

    bool isValid() const { return !m_fields.isEmpty(); }
    // True when the two records hold the same and so show the same; false
    // says nothing.
    bool same(const QVariant& ours, const QVariant& theirs) const { return m_same && m_same(ours, theirs); }
    int count() const { return m_fields.size(); }
    // Captions and texts() share one index: text i belongs to caption(i).
    QString caption(int field) const { return m_fields.at(field).caption; }
    // Every field's text of a record: a table's model reads it as its one row.
    QStringList texts(const QVariant& record) const
    {
        // The manager holds this record under key 1, which the functions of addColumn read as row
        // 0. Each call replaces the record of the call before, so the texts are collected into a
        // list before the other side's record is put in.
        if (m_manager) {
            m_manager->m_mapData.clear();
            m_manager->m_mapData.insert(QStringLiteral("1"), record);
        }
        QStringList all;
        all.reserve(m_fields.size());
        for (const Field& field : m_fields)
            all << field.text(record);
        return all;
    }
    // A field that tells a difference none of the others shows; none when
    // its caption is empty.
    QString wholeCaption() const { return m_whole.caption; }
    QString wholeText(const QVariant& record) const { return m_whole.text ? m_whole.text(record) : QString(); }

    // The row as its table names it.
    QString rowName(const QString& key, const QVariant& record) const
    {
        if (m_rowName)
            return m_rowName(key, record);
        if (m_type == bran_zone) {
            const ZoneInfoPtr zone = record.value<ZoneInfoPtr>();
            return tr("Zone %1").arg(zone ? zone->strZoneId : key);
        }
        return tr("Address %1").arg(key);
    }

    // What `count` rows of the node are called: one formula, 3 formulas.
    QString unit(int count) const
    {
        // Types that set no unit in the constructor get theirs here. Zero takes the plural: 0
        // zones, 1 zone, 2 zones.
        Unit unit = m_unit;
        if (unit.many.isEmpty()) {
            switch (m_type) {
            case bran_zone: unit = {tr("zone"), tr("zones")}; break;
            case bran_repeater: unit = {tr("repeater"), tr("repeaters")}; break;
            default: unit = {tr("device"), tr("devices")}; break;
            }
        }
        return count == 1 ? unit.one : unit.many;
    }

private:
    struct Unit
    {
        QString one;
        QString many;
    };
    // A caption and the function that makes the text from a record; for a model's column the
    // function ignores its argument and reads the row that texts() put in place.
    struct Field
    {
        QString caption;
        std::function<QString(const QVariant&)> text;
    };

    // Takes ownership of both objects. Panel type and ids are copied from the node before the
    // model gets the manager, so the model meets a manager that already knows its panel.
    void useModel(const ComparedNode& node, dbManager* manager, baseModel* model)
    {
        m_manager.reset(manager);
        m_model.reset(model);
        m_manager->m_nPanelType = node.panelType;
        m_manager->m_nPanelId = node.panelId;
        m_manager->m_nId = node.id;
        m_model->setManager(m_manager.get());
    }

    // The function keeps this, so a TableTexts has to stay where it was made; compareNode holds it
    // as a local for the length of the call.
    void addColumn(int column)
    {
        // The record is the manager's one row (texts() put it there).
        addField(m_model->headerData(column, Qt::Horizontal).toString(), [this, column](const QVariant&) {
            return m_model->data(m_model->index(0, column)).toString();
        });
    }

    void addField(const QString& caption, const std::function<QString(const QVariant&)>& text)
    {
        m_fields << Field{caption, text};
    }

    int m_type;
    std::unique_ptr<dbManager> m_manager;
    // Declared after the manager and so destroyed before it: the model works on a manager it does
    // not own.
    std::unique_ptr<baseModel> m_model;
    QList<Field> m_fields;
    // Set for formulas of panels that are not serial; elsewhere caption and function are empty.
    Field m_whole;
    Unit m_unit;
    std::function<QString(const QString&, const QVariant&)> m_rowName;
    // Set for devices and repeaters as a shortcut. Where it is empty, same() answers false and the
    // texts decide.
    std::function<bool(const QVariant&, const QVariant&)> m_same;
};

} // namespace

// Nodes are handled in the order given, so the summary and the rows are grouped by node. The
// closing line joins the whole summary with semicolons and takes one of three forms: cancelled,
// failed with the reason, or done when cutShortBy is empty.
PanelDifferences::PanelDifferences(const QList<ComparedNode>& nodes, const QString& cutShortBy)
{
    int differing = 0;
    for (const ComparedNode& node : nodes)
        compareNode(node, cutShortBy, &differing);
    const QString nothing = tr("Nothing was changed.");
    const QString said = m_summary.join(QStringLiteral("; "));
    // Compared with the translated word, so the caller must pass the same translation; any other
    // text that is not empty counts as a failure reason.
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
              "carry them, device types, zones, sensitivity and settings as the panel's frame carries them, formulas "
              "as the panel reads back the text To Panel sends of them, keys by the fields their frame carries. Fields the panel "
              "has no place for are not compared.");
}

// count is the number of all names, of which the list may hold just the first: ten names and a
// count of 12 end in "and 2 more".
QString PanelDifferences::namesOf(const QStringList& names, int count)
{
    QString list = names.join(QStringLiteral(", "));
    if (count > names.size())
        list = tr("%1 and %2 more").arg(list).arg(count - names.size());
    return list;
}

// Works in stages: a node that was not reached or has no comparable records ends early with its
// summary; otherwise the project's keys are walked, then the panel's, and the counts decide the
// wording. The order of the appends is the order in the window and in the closing line.
void PanelDifferences::compareNode(const ComparedNode& node, const QString& cutShortBy, int* differing)
{
    // A network panel's formula types are read one by one: each is named.
    const QString type = formulaTypeName(node.branch);
    // The caption also goes into each row's node field, and the window's filter compares it by
    // text; the two have to stay equal.
    const QString caption = type.isEmpty() ? node.caption : tr("%1 %2").arg(node.caption, type);
    m_nodes << caption;
    const TableTexts texts(node);
    // Wording for a read that ended early. An empty reason takes the Cancel wording too; a node
    // read whole does not show it.
    const QString before = cutShortBy == tr("Cancel") || cutShortBy.isEmpty()
        ? tr("before Cancel")
        : tr("before the read stopped (%1)").arg(cutShortBy);
    // The rows not read, named in one row of the table with the reason.
    const auto notRead = [&](const QStringList& keys, const QString& why) {
        if (keys.isEmpty() || !texts.isValid())
            return;
        // The first ten, as the walks' end notes name zones and keys.
        QStringList names;
        for (const QString& key : keys.mid(0, 10))
            names << texts.rowName(key, node.project.value(key));
        // All keys share one row: ten names at most, and namesOf tells the number of the rest.
        m_rows << Row{caption, namesOf(names, keys.size()), tr("Not read"), tr("in the project"), why};
    };
    if (!node.reached) {
        // The walk stopped before this node: nothing of it was read.
        if (texts.isValid())
            m_summary << tr("%1: not reached %2; its %3 %4 not read")
                             .arg(caption, before)
                             .arg(node.keys.size())
                             .arg(texts.unit(node.keys.size()));
        else
            m_summary << tr("%1: not reached %2; not read").arg(caption, before);
        notRead(node.keys, tr("not reached %1").arg(before));
        if (!node.unaskedNote.isEmpty())
            m_summary << node.unaskedNote;
        notRead(node.unasked, node.unaskedWhy);
        return;
    }
    // Nothing is counted here: either the node is not marked for comparison or its type has no
    // fields to compare.
    if (!node.compared || !texts.isValid()) {
        m_summary << (node.whole ? tr("%1: read; its records are not compared").arg(caption)
                                 : tr("%1: read in part %2; its records are not compared").arg(caption, before));
        return;
    }
    int agree = 0;
    int differ = 0;
    int onlyProject = 0;
    int read = 0;
    QStringList unread;
    for (const QString& key : node.keys) {
        const QVariant project = node.project.value(key);
        // A project record without a panel record can mean three things: the panel did not answer
        // for it, it is not on the panel, which can be told when the node was read whole, or the
        // read stopped before it.
        if (!node.panel.contains(key)) {
            // What was not read, or not answered, is not missing.
            if (node.unanswered.contains(key))
                continue;
            if (node.whole) {
                ++onlyProject;
                m_rows << Row{caption, texts.rowName(key, project), tr("Record"), tr("in the project"),
                              tr("not on the panel")};
            } else {
                unread << key;
            }
            continue;
        }
        ++read;
        const QVariant panel = node.panel.value(key);
        // The cheap test first: equal records skip making their texts.
        if (texts.same(project, panel)) {
            ++agree;
            continue;
        }
        bool same = true;
        const QStringList ourTexts = texts.texts(project);
        const QStringList theirTexts = texts.texts(panel);
        // One row per differing field, though the record counts once: a device that differs in
        // description and zone gives two rows and adds 1 to differ.
        for (int field = 0; field < texts.count(); ++field) {
            const QString& ours = ourTexts.at(field);
            const QString& theirs = theirTexts.at(field);
            if (ours == theirs)
                continue;
            same = false;
            m_rows << Row{caption, texts.rowName(key, project), texts.caption(field), ours, theirs};
        }
        // Asked last, when the shown fields agree, so that a difference already told is not told
        // again by the whole text.
        if (same && !texts.wholeCaption().isEmpty() && texts.wholeText(project) != texts.wholeText(panel)) {
            same = false;
            m_rows << Row{caption, texts.rowName(key, project), texts.wholeCaption(), texts.wholeText(project),
                          texts.wholeText(panel)};
        }
        ++(same ? agree : differ);
    }
    int onlyPanel = 0;
    for (auto it = node.panel.cbegin(); it != node.panel.cend(); ++it) {
        if (node.project.contains(it.key()))
            continue;
        ++onlyPanel;
        m_rows << Row{caption, texts.rowName(it.key(), it.value()), tr("Record"), tr("not in the project"),
                      tr("on the panel")};
    }
    // Empty when the node was read whole, and then no row is added.
    notRead(unread, tr("not read %1").arg(before));
    *differing += differ + onlyProject + onlyPanel;
    QString line;
    if (node.keys.isEmpty() && !node.unasked.isEmpty()) {
        // The panel holds none of them: nothing was asked for.
        m_summary << tr("%1: %2 %3 not read").arg(caption).arg(node.unasked.size()).arg(texts.unit(node.unasked.size()));
        m_summary << node.unaskedNote;
        notRead(node.unasked, node.unaskedWhy);
        return;
    }
    // Stopped after 25 of 40 devices with 24 equal, the line reads: 25 of 40 devices read before
    // Cancel; the rest not compared; of those read, 24 agree, 1 differ.
    if (!node.whole) {
        line = tr("%1: %2 of %3 %4 read %5; the rest not compared")
                   .arg(caption)
                   .arg(read)
                   .arg(node.keys.size())
                   .arg(texts.unit(node.keys.size()), before);
        if (read > 0)
            line += tr("; of those read, %1 agree, %2 differ").arg(agree).arg(differ);
    } else if (differ + onlyProject + onlyPanel == 0) {
        // "all" and "agree" speak of more than one.
        line = agree == 1 ? tr("%1: the one %2 agrees").arg(caption, texts.unit(1))
                          : tr("%1: all %2 %3 agree").arg(caption).arg(agree).arg(texts.unit(agree));
    } else {
        // Of the records compared: those the panel did not answer are named apart.
        const int compared = node.keys.size() - node.unanswered.size();
        // With 10 keys, 2 of them unanswered, 6 equal, 1 different and 1 not on the panel, this
        // gives 6 of 8 agree; 1 differ, and the next step adds 1 only in the project.
        line = tr("%1: %2 of %3 %4 agree; %5 differ")
                   .arg(caption)
                   .arg(agree)
                   .arg(compared)
                   .arg(texts.unit(compared))
                   .arg(differ);
        if (onlyProject > 0)
            line += tr("; %1 only in the project").arg(onlyProject);
        // These are not part of the total above, which counts the project's records.
        if (onlyPanel > 0)
            line += tr("; %1 only on the panel").arg(onlyPanel);
    }
    // A note that names what was not answered says it once.
    if (!node.unanswered.isEmpty() && node.unansweredNote.isEmpty())
        line += tr("; %1 not answered by the panel").arg(node.unanswered.size());
    if (!node.unasked.isEmpty())
        line += tr("; %1 not read").arg(node.unasked.size());
    m_summary << line;
    if (!node.unansweredNote.isEmpty())
        m_summary << node.unansweredNote;
    notRead(node.unanswered, tr("not answered by the panel"));
    if (!node.unaskedNote.isEmpty())
        m_summary << node.unaskedNote;
    notRead(node.unasked, node.unaskedWhy);
}
