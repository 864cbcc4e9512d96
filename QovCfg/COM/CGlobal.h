#ifndef CGLOBAL_H
#define CGLOBAL_H

#include <QObject>
#include <QString>

class project;

// Process-wide values shared by many parts without owning them: the event
// serial counter, the open project and the network mode. GUI thread only.
class CGlobal : public QObject
{
public:
    int m_nSerial;

    static CGlobal* instance();

    // The counter modulo 1000000, then advances it: 0, 1, ..., 999999, 0, ...
    int getSerialNo();

    void setProject(project* prj);
    project* getProject() const;

    void setNetMode(bool netMode);
    bool getNetMode() const;

    // Card slots of a panel type: 99 on the Lumo8 panel, 5 on every other.
    static int getSlotsCount(int panelType);
    // True when every character is one of 0-9 (also for an empty text).
    static bool IsNumeric(const QString& text);
    // The text cut at its end until it fits `limit` bytes in the panels'
    // character set (BIG5 with the traditional Chinese translation, else GB2312).
    static QString getLimitStr(const QString& text, int limit);
    // Waits while the event loop keeps running.
    static void delaymsec(int msec);
    // Applies the flat gray style sheet; not used by the program.
    static void loadStyle();

private:
    CGlobal();

    static CGlobal* m_instance;
    project* m_prj;
    bool m_bNetMode;
};

#endif // CGLOBAL_H
