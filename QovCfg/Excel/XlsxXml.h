#ifndef XLSXXML_H
#define XLSXXML_H

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QXmlStreamAttributes>

class QTextCodec;

// One XML part of a workbook package as text, with the exact place of each
// of its elements, so that entries are added and removed by the structure
// of the part whatever its writer made of whitespace, line ends, namespace
// prefixes, quotes or attribute order; the rest of its text stays as it was.
// Every edit is parsed again: an edit that would leave the part ill-formed
// is refused and the text stays as before it.
class XlsxXml
{
public:
    struct Element
    {
        int begin = 0;          // the '<' of the start tag
        int end = 0;            // past the '>' of the end tag (of the start tag when empty)
        int contentBegin = 0;   // past the start tag
        int contentEnd = 0;     // the '<' of the end tag; contentBegin when empty
        bool empty = false;     // written as <name/>
        int depth = 0;          // 0 for the root element
        QString prefix;
        QString name;           // local name
        QString namespaceUri;
        QXmlStreamAttributes attributes;
        QXmlStreamNamespaceDeclarations namespaces;     // declared on this element
    };

    // False, with the reason, for bytes that are no UTF-8 (or UTF-16 after
    // its byte order mark) or no well-formed XML with every prefix declared.
    bool load(const QByteArray& data, QString* error);
    // The text as it stands, encoded as it was read.
    QByteArray bytes() const;
    const QString& text() const { return m_text; }
    bool changed() const { return m_changed; }

    // The elements of that local name in document order of their start.
    QList<Element> elements(const QString& name) const;
    // The root element; null before a successful load.
    const Element* root() const { return m_elements.isEmpty() ? nullptr : &m_elements.first(); }
    // The name a new element in the namespace of `parent` gets as its child.
    static QString childName(const Element& parent, const QString& localName);

    // Adds `markup` as the last content of `parent`; an empty element is
    // opened up around it.
    bool append(const Element& parent, const QString& markup, QString* error);
    // Puts `markup` in place of the content of `parent`.
    bool replaceContent(const Element& parent, const QString& markup, QString* error);
    // Removes the elements whole.
    bool remove(QList<Element> elements, QString* error);

    // False, with the reason, for bytes that are no well-formed XML with
    // every prefix declared (read as a stream: nothing is kept).
    static bool isWellFormed(const QByteArray& data, QString* error);

    // A number for a new entry of a list (a sheet id, a property id) in
    // first..last that `used` does not hold: the one after the largest used
    // one, else the smallest free one; false when every number is used.
    // Values outside the range do not count; nothing overflows.
    static bool nextFreeNumber(const QSet<qint64>& used, qint64 first, qint64 last, qint64* number);
    // The number an attribute holds; `fallback` for none or another text.
    static qint64 number(const QXmlStreamAttributes& attributes, const QString& name, qint64 fallback);

private:
    bool edit(const QString& text, QString* error);
    static bool parse(const QString& text, QList<Element>* elements, QString* error);

    QString m_text;
    QList<Element> m_elements;
    QByteArray m_bom;               // the byte order mark the part began with
    QTextCodec* m_codec = nullptr;  // UTF-8, or UTF-16 after its mark
    bool m_changed = false;
};

#endif // XLSXXML_H
