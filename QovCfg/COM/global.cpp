/*
 * Registers the program's records, and the shared pointers to them, with Qt's meta-type system
 * under fixed names. Queued signals and QVariant lookups by name then find the type; a queued
 * connection whose argument type is not registered is not made.
 */
#include "global.h"

void registerRecordMetaTypes()
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<RepeaterInfo>("RepeaterInfo");
    qRegisterMetaType<ZoneInfo>("ZoneInfo");
    qRegisterMetaType<HandKey>("HandKey");
    qRegisterMetaType<Group>("Group");
    qRegisterMetaType<LogInfo>("LogInfo");
    qRegisterMetaType<Spec>("Spec");
    qRegisterMetaType<CardInfo>("CardInfo");
    qRegisterMetaType<PanelCardInfo>("PanelCardInfo");
    qRegisterMetaType<PanelInfo>("PanelInfo");
    qRegisterMetaType<comInfo>("comInfo");
    // DeviceType and its pointers are not declared in global.h itself; they arrive through its
    // includes.
    qRegisterMetaType<DeviceType>("DeviceType");
    qRegisterMetaType<DeviceType*>("DeviceType*");
    qRegisterMetaType<FormulaElement>("FormulaElement");
    qRegisterMetaType<Formula>("Formula");
    qRegisterMetaType<FormulaEx>("FormulaEx");
    // A typedef needs its own entry: signal signatures are matched by spelling, so "DevInfoPtr"
    // would not resolve from QSharedPointer<DeviceInfo>.
    qRegisterMetaType<DevInfoPtr>("DevInfoPtr");
    qRegisterMetaType<RepeaterInfoPtr>("RepeaterInfoPtr");
    qRegisterMetaType<ZoneInfoPtr>("ZoneInfoPtr");
    qRegisterMetaType<HKPtr>("HKPtr");
    qRegisterMetaType<GroupPtr>("GroupPtr");
    qRegisterMetaType<LogInfoPtr>("LogInfoPtr");
    qRegisterMetaType<SpecPtr>("SpecPtr");
    qRegisterMetaType<DevTypePtr>("DevTypePtr");
    qRegisterMetaType<FEPtr>("FEPtr");
    qRegisterMetaType<FormulaPtr>("FormulaPtr");
    qRegisterMetaType<FormulaExPtr>("FormulaExPtr");
    qRegisterMetaType<QHostAddress>("QHostAddress");
}
