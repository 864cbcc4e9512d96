#ifndef QOVCODETABLE_H
#define QOVCODETABLE_H

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>

// The panel character table: the serial panels show texts in a one-byte
// character set of their own, chosen by the language the panel is set up
// for. The table maps each character of a text to its panel code and back.
// It is read from the section of <appDir>/QovCode.ini named by the key
// "settings/lang" of <appDir>/Config.ini ("English" when missing).
class QovCodeTable
{
public:
    // Reads the language and its section; tables stay empty when the file
    // or the section is missing. Earlier content is dropped.
    void getQovCode();
    // Same, with the language and the table file given.
    void load(const QString& lang, const QString& iniPath);

    // One byte per character: its panel code, else its Latin-1 value, else 0.
    QByteArray Description2QovCode(const QString& text) const;
    // One character per known code; other bytes read as ASCII, a zero byte
    // as nothing and bytes from 128 up as U+FFFD.
    QString QovCode2Description(const QByteArray& codes) const;

    // The characters of the text (each once, in order; a character outside
    // the basic plane whole) that do not come back from the panel codes as
    // they went in. Empty when the panels can show the whole text.
    QString uncarried(const QString& text) const;

    bool isEmpty() const { return m_hashIndex2QovCode.isEmpty(); }

    QHash<QChar, int> m_hashQovCode2Index;  // character to panel code
    QHash<int, QChar> m_hashIndex2QovCode;  // panel code to character
};

#endif // QOVCODETABLE_H
