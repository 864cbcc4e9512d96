/*
 * Loads the characters and panel codes of one language from an ini file, then encodes and decodes
 * texts with them. Loading fills two hashes, one for each direction, and the conversions only read
 * them, so before a load they work by their fallbacks alone. The check for uncarried characters is
 * a round trip through both conversions.
 */
#include "Comm/QovCodeTable.h"

#include "COM/AppDir.h"

#include <QDebug>
#include <QSettings>
#include <QStringList>

void QovCodeTable::getQovCode()
{
    QSettings configIni(AppDir::configIni(), QSettings::IniFormat);
    const QString lang = configIni.value(QStringLiteral("settings/lang"), QStringLiteral("English")).toString();
    load(lang, AppDir::filePath(QStringLiteral("QovCode.ini")));
}

void QovCodeTable::load(const QString& lang, const QString& iniPath)
{
    // Inserting replaces only equal keys, so without this the entries of a language loaded before
    // would mix with the new ones.
    m_hashQovCode2Index.clear();
    m_hashIndex2QovCode.clear();

    QSettings codeIni(iniPath, QSettings::IniFormat);
    codeIni.setIniCodec("UTF-8");
    codeIni.beginGroup(lang);
    const QStringList keys = codeIni.childKeys();
    for (const QString& key : keys) {
        const QVariant raw = codeIni.value(key);
        // An unquoted comma makes the reader return a list; that is never
        // one character, so it is reported like any other long value
        // instead of silently mapping the code to U+0000.
        const QString value = raw.type() == QVariant::StringList
            ? raw.toStringList().join(QLatin1Char(','))
            : raw.toString();
        if (value.size() > 1 || raw.type() == QVariant::StringList) {
            qDebug() << "error ini content" << lang << key << value;
            continue;
        }
        // An empty value ties the code to U+0000, so decoding gives that character instead of
        // treating the code as unknown.
        const QChar ch = value.isEmpty() ? QChar(0) : value.at(0);
        const int code = key.toInt();
        m_hashQovCode2Index.insert(ch, code);
        m_hashIndex2QovCode.insert(code, ch);
    }
    codeIni.endGroup();
}

QByteArray QovCodeTable::Description2QovCode(const QString& text) const
{
    QByteArray codes;
    codes.reserve(text.size());
    for (const QChar ch : text) {
        const auto it = m_hashQovCode2Index.constFind(ch);
        if (it != m_hashQovCode2Index.constEnd())
            codes.append(static_cast<char>(it.value() & 0xFF));
        else
            codes.append(ch.unicode() < 256 ? static_cast<char>(ch.unicode()) : '\0');
    }
    return codes;
}

QString QovCodeTable::QovCode2Description(const QByteArray& codes) const
{
    QString text;
    text.reserve(codes.size());
    for (const char byte : codes) {
        const int value = static_cast<uchar>(byte);
        // The table is asked first, so a mapped code 0 gives its character; only an unmapped zero
        // is dropped.
        const auto it = m_hashIndex2QovCode.constFind(value);
        if (it != m_hashIndex2QovCode.constEnd())
            text.append(it.value());
        else if (value == 0)
            continue;
        else if (value < 128)
            text.append(QChar(value));
        else
            text.append(QChar(QChar::ReplacementCharacter));
    }
    return text;
}

QString QovCodeTable::uncarried(const QString& text) const
{
    QString refused;
    // Going by code point keeps a surrogate pair in one piece. With empty tables, U+00E9 is sent
    // as byte E9 and read back as U+FFFD, so it is listed.
    for (const uint point : text.toUcs4()) {
        const QString one = QString::fromUcs4(&point, 1);
        if (QovCode2Description(Description2QovCode(one)) != one && !refused.contains(one))
            refused += one;
    }
    return refused;
}
