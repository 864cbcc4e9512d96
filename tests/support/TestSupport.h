#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QString>
#include <QTemporaryDir>

// A temporary program directory filled with the files the build lays out in
// <build>/bin (templates, ini files, devico/, csvconfig/ ...), and made the
// program directory for as long as it lives.
class TempAppDir
{
public:
    TempAppDir();
    ~TempAppDir();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // The folder the build laid out (<build>/bin), from QOV_APP_TEMPLATE_DIR.
    static QString templateDir();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// Copies a folder tree; false when any file fails.
bool copyTree(const QString& from, const QString& to);

#endif // TESTSUPPORT_H
