#include "script/vp_xml.h"

#include "common/exception.h"

#include <QFile>
#include "common/savefile.h"

namespace tarmin::script {

void TvpXMLItem::Assign(const TvpXMLItem *Item)
{
    Clear();
    if (!Item || Item == this)
        return;
    SetName(Item->Name());
    SetText(Item->Text());
    SetDataPointer(Item->Data());
    // Iterative copy: trees read from outside may be deep.
    std::vector<std::pair<const TvpXMLItem *, TvpXMLItem *>> work{{Item, this}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        for (int i = 0; i < from->Count(); ++i) {
            const TvpXMLItem *src = from->GetItems(i);
            TvpXMLItem *dst = to->Add();
            dst->SetName(src->Name());
            dst->SetText(src->Text());
            dst->SetDataPointer(src->Data());
            work.emplace_back(src, dst);
        }
    }
}

TvpXMLDocument::TvpXMLDocument() : FRoot(std::make_unique<TvpXMLItem>()) {}

TvpXMLDocument::~TvpXMLDocument() = default;

void TvpXMLDocument::Clear() { FRoot->Clear(); }

void TvpXMLDocument::LoadFromStream(QIODevice &Stream)
{
    TvpXMLReader reader(Stream);
    FRoot->Clear();
    reader.ReadHeader();
    reader.ReadRootItem(FRoot.get());
}

void TvpXMLDocument::SaveToStream(QIODevice &Stream) const
{
    TvpXMLWriter writer(Stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.WriteHeader();
    writer.WriteRootItem(FRoot.get());
}

void TvpXMLDocument::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()),
                        QStringLiteral("EFOpenError"));
    LoadFromStream(file);
}

void TvpXMLDocument::SaveToFile(const QString &FileName) const
{
    tarmin::SaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(file.failureMessage(), QStringLiteral("EFCreateError"));
    SaveToStream(file);
    if (!file.commit())
        throw Exception(file.failureMessage(), QStringLiteral("EFCreateError"));
}

} // namespace tarmin::script
