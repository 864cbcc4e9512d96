#include "devTypeViewProcess.h"

#include "COM/AppDir.h"
#include "COM/config.h"
#include "Comm/PanelText.h"
#include "Manager/dbManager.h"
#include "UI/Delegate/qdelegatecombox.h"
#include "UI/Model/deviceTypeModel.h"

#include <QDir>
#include <QFileInfo>

namespace {
const int kNameLength = 15;
}

void devTypeViewProcess::initView(dbManager* pManager)
{
    deviceTypeModel* model = installModel<deviceTypeModel>(pManager);
    // An upload changes the shared records in place and may add types.
    if (pManager)
        connect(pManager, &dbManager::sigRefreshUI, model, &baseModel::refresh);
}

void devTypeViewProcess::initDelegate()
{
    auto* readOnly = new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_UNUSERD);
    for (int column : {0, 2, 4})
        m_pView->setItemDelegateForColumn(column, readOnly);

    auto* name = new QDelegateCombox(m_pView, QDelegateCombox::CBTYPE_EDITTEXT);
    name->m_nCount = kNameLength;
    name->m_bPanelText = true;  // the panels show it: not empty, their characters only
    // The widest name field (Lumo8's 15 codes): a longer text, typed or
    // pasted, is refused with the limit; To Panel asks before a VelaN panel
    // gets a name cut to its 9.
    name->m_nTextField = PanelText::DevTypeName;
    name->m_nTextPanelType = CONTROLLER_Lumo8;
    m_pView->setItemDelegateForColumn(1, name);
    bracketFileEdits(name);

    QStringList texts;
    QStringList values;
    QMap<QString, QString> images;
    getPicDelegate(&texts, &values, &images);
    auto* picture = new QDelegateCombox(m_pView, texts, values, images);
    m_pView->setItemDelegateForColumn(3, picture);
    bracketFileEdits(picture);
}

void devTypeViewProcess::initCellSize()
{
    m_pView->setColumnWidth(0, 80);
    m_pView->setColumnWidth(1, 200);
    m_pView->setColumnWidth(2, 150);
    m_pView->setColumnWidth(4, 200);
}

QStringList devTypeViewProcess::getAllFileName(const QString& path)
{
    QStringList names;
    const QDir dir(path);
    if (!dir.exists())
        return names;
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (file.suffix() == QLatin1String("png"))
            names << file.baseName();
    }
    return names;
}

void devTypeViewProcess::getPicDelegate(QStringList* texts, QStringList* values, QMap<QString, QString>* images)
{
    for (const QString& name : getAllFileName(AppDir::filePath(QStringLiteral("devico/")))) {
        texts->append(name);
        values->append(name);
        images->insert(name, deviceTypeModel::picturePath(name));
    }
}
