// xml: the report engine's XML layer from the command line.
//   xml attrs FILE        every element's path and its attributes, decoded
//   xml roundtrip IN OUT  load (partially) and save again; AutoIndent when IN has line breaks
#include "report/base/xml.h"

#include <QFile>
#include "common/savefile.h"
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_xml_help[]; // commandhelp.cpp

namespace {

// One line per value: backslash, CR, LF and TAB written as \\, \r, \n, \t.
QString printable(const QString &value)
{
    QString out;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    return out;
}

// "/root", then "/root/child[i]" with i the 1-based position among all siblings.
void listItem(const TqnvXMLItem *item, const QString &path, QTextStream &out)
{
    out << path << "\n";
    for (const auto &[name, raw] : SplitXmlAttributes(item->Text()))
        out << path << " @" << name << "=" << printable(UnescapeXmlText(raw)) << "\n";
    for (int i = 0; i < item->Count(); ++i) {
        const TqnvXMLItem *child = item->Items(i);
        listItem(child, path + QLatin1Char('/') + child->Name() + QLatin1Char('[') + QString::number(i + 1) + QLatin1Char(']'), out);
    }
}

int attrs(const QString &file, QTextStream &out)
{
    TqnvXMLDocument doc;
    doc.LoadFromFile(file);
    // Every subtree is wanted here.
    std::vector<XmlItem *> work{doc.Root()};
    while (!work.empty()) {
        XmlItem *item = work.back();
        work.pop_back();
        doc.LoadItem(item);
        for (int i = 0; i < item->Count(); ++i)
            work.push_back(item->Items(i));
    }
    listItem(doc.Root(), QLatin1Char('/') + doc.Root()->Name(), out);
    return 0;
}

int roundtrip(const QString &in, const QString &outName, QTextStream &err)
{
    QFile probe(in);
    if (!probe.open(QIODevice::ReadOnly)) {
        err << "cannot read " << in << "\n";
        return 1;
    }
    const bool indented = probe.readAll().contains('\n');
    probe.close();
    TqnvXMLDocument doc;
    doc.SetAutoIndent(indented);
    doc.LoadFromFile(in);
    tarmin::SaveFile out(outName);
    if (!out.open(QIODevice::WriteOnly)) {
        err << "cannot write " << outName << ": " << out.errorString() << "\n";
        return 1;
    }
    doc.SaveToStream(out);
    if (!out.commit()) {
        err << "cannot write " << outName << ": " << out.errorString() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int cmd_xml(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() == 2 && args[0] == QLatin1String("attrs"))
        return attrs(args[1], out);
    if (args.size() == 3 && args[0] == QLatin1String("roundtrip"))
        return roundtrip(args[1], args[2], err);
    err << "usage: tarmin-report xml " << cmd_xml_help << "\n";
    return 2;
}
