#pragma once
// The text object of reports: lines of text with bracketed expressions, display formats,
// conditional highlights and an optional data link. The text is kept outside the published
// properties (the serializer writes it as the attribute Text).
#include "report/views/highlight.h"
#include "report/views/view.h"

#include <memory>

namespace tarmin::report {

class TqnvCustomMemoView : public TqnvStretcheable, public IqnvDataLinkObject {
public:
    TqnvCustomMemoView();
    ~TqnvCustomMemoView() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    bool HasMemoText() const override { return true; }
    QString GetMemoText() const override { return FMemo; }
    void SetMemoText(const QString &Value) override { FMemo = Value; }
    QString Text() const { return FMemo; }
    void SetText(const QString &Value) { FMemo = Value; }
    QString GetComponentText() override { return FMemo; }

    TqnvHighlightCollection *Highlights() const { return FHighlights.get(); }
    TqnvFormatCollection *Formats() const { return FFormats.get(); }
    // Made on first use.
    TqnvDataLink *DataLink() const;
    void SetDataLink(const TqnvDataLink *Value) { DataLink()->assign(Value); }
    bool HasDataLink() const { return FDataLink != nullptr; }

    // The data-link protocol: a memo takes the linked bytes as UTF-8 text.
    bool LoadLinkedData(QIODevice &Stream) override;
    QString LinkFor(TqnvDataLinkLoadMethod LoadMethod) const override { return TqnvDataLink::GetLink(FDataLink.get(), LoadMethod); }
    bool IsExpressionLinked() const override { return TqnvDataLink::IsExpressionLink(FDataLink.get()); }

protected:
    TqnvDataLink *DataLinkObject() const override { return FDataLink.get(); }
    IqnvDataLinkObject *DataLinkTarget() override { return FDataLink ? this : nullptr; }

private:
    QString FMemo;
    std::unique_ptr<TqnvHighlightCollection> FHighlights;
    std::unique_ptr<TqnvFormatCollection> FFormats;
    mutable std::unique_ptr<TqnvDataLink> FDataLink;
};

class TqnvMemoView : public TqnvCustomMemoView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
};

} // namespace tarmin::report
