#ifndef PANELFAMILY_H
#define PANELFAMILY_H

#include <QCoreApplication>
#include <QString>

// The panel families as the panel type list names them: one place for the
// add-panel dialog and for the words that name a family elsewhere.
class PanelFamily
{
    Q_DECLARE_TR_FUNCTIONS(PanelFamily)
public:
    // "Vela", "Lumo8", "Lumo4-EN"; the type number for any other type.
    static QString name(int panelType);
};

#endif // PANELFAMILY_H
