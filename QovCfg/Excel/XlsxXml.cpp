#include "Excel/XlsxXml.h"

#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

const char kBom[] = "\xEF\xBB\xBF";

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// A tag of the text: where it stands and what it is.
struct Tag
{
    int begin = 0;
    int end = 0;
    bool closing = false;
    bool empty = false;
    QString name;
};

// A name of a tag as the namespaces allow it: a local name, or a prefix
// and a local name joined by one colon.
bool isQualifiedName(const QString& name)
{
    const int colon = name.indexOf(QLatin1Char(':'));
    return !name.isEmpty() && colon != 0 && colon != name.size() - 1
        && (colon < 0 || name.indexOf(QLatin1Char(':'), colon + 1) < 0);
}

// Whether every surrogate of the text is half of a pair. The UTF-16 codec
// keeps a lone half as it is, where Qt's reader of the same bytes reads a
// replacement character: the two would read other names and values.
bool isWholeUnicode(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

// The start and end tags of the text in order, comments, character data,
// processing instructions and quoted attribute values skipped. A document
// type declaration has no place in a package part and is refused.
bool scanTags(const QString& s, QList<Tag>* tags)
{
    const int n = s.size();
    int i = 0;
    while ((i = s.indexOf(QLatin1Char('<'), i)) >= 0) {
        const QStringRef rest = s.midRef(i);
        if (rest.startsWith(QLatin1String("<!--")) || rest.startsWith(QLatin1String("<![CDATA["))
            || rest.startsWith(QLatin1String("<?"))) {
            const QLatin1String close(rest.startsWith(QLatin1String("<!--")) ? "-->"
                                      : rest.startsWith(QLatin1String("<?")) ? "?>" : "]]>");
            const int at = s.indexOf(close, i + 2);
            if (at < 0)
                return false;
            i = at + close.size();
            continue;
        }
        if (rest.startsWith(QLatin1String("<!")))
            return false;
        Tag tag;
        tag.begin = i;
        tag.closing = rest.startsWith(QLatin1String("</"));
        int k = i + (tag.closing ? 2 : 1);
        const int nameBegin = k;
        while (k < n && !s.at(k).isSpace() && s.at(k) != QLatin1Char('>') && s.at(k) != QLatin1Char('/'))
            ++k;
        tag.name = s.mid(nameBegin, k - nameBegin);
        // A name the locator and the reader could split otherwise is refused.
        if (!isQualifiedName(tag.name))
            return false;
        QChar quote;
        for (; k < n; ++k) {
            const QChar c = s.at(k);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        if (k >= n)
            return false;
        tag.empty = !tag.closing && s.at(k - 1) == QLatin1Char('/');
        tag.end = k + 1;
        tags->append(tag);
        i = tag.end;
    }
    return true;
}

} // namespace

bool XlsxXml::parse(const QString& text, QList<Element>* elements, QString* error)
{
    elements->clear();
    QList<Tag> tags;
    const bool scanned = scanTags(text, &tags);
    // The reader judges the text; the tags only say where its elements stand.
    QXmlStreamReader reader(text);
    QList<int> open;
    int next = 0;
    const auto mismatch = [&] {
        return fail(error, QStringLiteral("unexpected markup at line %1").arg(reader.lineNumber()));
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (!scanned || next >= tags.size() || tags.at(next).closing
                || tags.at(next).name != reader.qualifiedName())
                return mismatch();
            const Tag& tag = tags.at(next++);
            Element element;
            element.begin = tag.begin;
            element.contentBegin = tag.end;
            element.empty = tag.empty;
            element.end = element.contentEnd = tag.end;
            element.depth = open.size();
            element.prefix = reader.prefix().toString();
            element.name = reader.name().toString();
            element.namespaceUri = reader.namespaceUri().toString();
            element.attributes = reader.attributes();
            element.namespaces = reader.namespaceDeclarations();
            elements->append(element);
            open.append(elements->size() - 1);
        } else if (reader.isEndElement()) {
            Element& element = (*elements)[open.takeLast()];
            if (element.empty)
                continue;
            if (next >= tags.size() || !tags.at(next).closing || tags.at(next).name != reader.qualifiedName())
                return mismatch();
            element.contentEnd = tags.at(next).begin;
            element.end = tags.at(next).end;
            ++next;
        }
    }
    if (reader.hasError())
        return fail(error, QStringLiteral("line %1, column %2: %3")
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber())
                               .arg(reader.errorString()));
    if (!scanned || next != tags.size())
        return mismatch();
    return true;
}

bool XlsxXml::load(const QByteArray& data, QString* error)
{
    // The byte order mark says the encoding; without one the part is UTF-8.
    QByteArray codecName = "UTF-8";
    m_bom.clear();
    if (data.startsWith(kBom))
        m_bom = QByteArray(kBom);
    else if (data.startsWith("\xFF\xFE"))
        m_bom = "\xFF\xFE", codecName = "UTF-16LE";
    else if (data.startsWith("\xFE\xFF"))
        m_bom = "\xFE\xFF", codecName = "UTF-16BE";
    QTextCodec* codec = QTextCodec::codecForName(codecName);
    if (!codec)
        return fail(error, QStringLiteral("no %1 text codec").arg(QString::fromLatin1(codecName)));
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text =
        codec->toUnicode(data.constData() + m_bom.size(), data.size() - m_bom.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0 || !isWholeUnicode(text))
        return fail(error, QStringLiteral("the part is no %1 text").arg(QString::fromLatin1(codecName)));
    QList<Element> elements;
    if (!parse(text, &elements, error))
        return false;
    m_codec = codec;
    m_text = text;
    m_elements = elements;
    m_changed = false;
    return true;
}

bool XlsxXml::isWellFormed(const QByteArray& data, QString* error)
{
    // A streaming read: a written sheet may be large, and only its form counts here.
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return fail(error, QStringLiteral("line %1, column %2: %3")
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber())
                               .arg(reader.errorString()));
    return true;
}

QByteArray XlsxXml::bytes() const
{
    if (!m_codec)
        return QByteArray();
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return m_bom + m_codec->fromUnicode(m_text.constData(), m_text.size(), &state);
}

QList<XlsxXml::Element> XlsxXml::elements(const QString& name) const
{
    QList<Element> found;
    for (const Element& element : m_elements) {
        if (element.name == name)
            found.append(element);
    }
    return found;
}

QString XlsxXml::childName(const Element& parent, const QString& localName)
{
    return parent.prefix.isEmpty() ? localName : parent.prefix + QLatin1Char(':') + localName;
}

bool XlsxXml::edit(const QString& text, QString* error)
{
    QList<Element> elements;
    QString reason;
    if (!parse(text, &elements, &reason))
        return fail(error, QStringLiteral("the change would damage the part (%1)").arg(reason));
    m_text = text;
    m_elements = elements;
    m_changed = true;
    return true;
}

bool XlsxXml::append(const Element& parent, const QString& markup, QString* error)
{
    QString text = m_text;
    if (parent.empty) {
        // <name .../> becomes <name ...>markup</name>.
        const QString qualified = childName(parent, parent.name);
        text.replace(parent.end - 2, 2, QLatin1Char('>') + markup + QStringLiteral("</") + qualified + QLatin1Char('>'));
    } else {
        text.insert(parent.contentEnd, markup);
    }
    return edit(text, error);
}

bool XlsxXml::replaceContent(const Element& parent, const QString& markup, QString* error)
{
    if (parent.empty)
        return append(parent, markup, error);
    QString text = m_text;
    text.replace(parent.contentBegin, parent.contentEnd - parent.contentBegin, markup);
    return edit(text, error);
}

bool XlsxXml::remove(QList<Element> elements, QString* error)
{
    if (elements.isEmpty())
        return true;
    // One element inside another goes with it.
    QList<Element> outer;
    for (const Element& element : qAsConst(elements)) {
        const bool inside = std::any_of(elements.cbegin(), elements.cend(), [&element](const Element& other) {
            return other.begin < element.begin && element.end <= other.end;
        });
        if (!inside)
            outer.append(element);
    }
    std::sort(outer.begin(), outer.end(), [](const Element& a, const Element& b) { return a.begin > b.begin; });
    QString text = m_text;
    int last = -1;
    for (const Element& element : qAsConst(outer)) {
        if (element.begin != last)
            text.remove(element.begin, element.end - element.begin);
        last = element.begin;
    }
    return edit(text, error);
}

bool XlsxXml::nextFreeNumber(const QSet<qint64>& used, qint64 first, qint64 last, qint64* number)
{
    if (first > last)
        return false;
    qint64 largest = first - 1;
    for (const qint64 value : used) {
        if (value >= first && value <= last && value > largest)
            largest = value;
    }
    if (largest < last) {
        *number = largest + 1;
        return true;
    }
    // Every number up to the last is taken or skipped: the smallest gap.
    // At most used.size() numbers are taken, so the search is that short.
    for (qint64 candidate = first;; ++candidate) {
        if (!used.contains(candidate)) {
            *number = candidate;
            return true;
        }
        if (candidate == last)
            return false;
    }
}

qint64 XlsxXml::number(const QXmlStreamAttributes& attributes, const QString& name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = attributes.value(name).trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}
