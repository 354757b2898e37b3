#pragma once
// A link that lets a view take its content from an outside source ("scheme://..."): the text,
// whether it holds bracketed expressions, and when it loads (while preparing, when prepared
// pages are loaded for the preview, or both).
#include "report/model/reflect.h"

#include <QIODevice>

namespace tarmin::report {

enum TqnvDataLinkProcessing { dpString, dpExpression };
// When a link loads (bits of LoadingType).
enum TqnvDataLinkLoadType { dltOnGetData = 1, dltOnPreview = 2 };
// The moment of a request.
enum TqnvDataLinkLoadMethod { dlmGetLink, dlmOnGetData, dlmOnLoading };

// Objects that carry a data link.
class IqnvDataLinkObject {
public:
    virtual ~IqnvDataLinkObject() = default;
    // Takes the content from the stream; false on failure.
    virtual bool LoadLinkedData(QIODevice &Stream) = 0;
    // The link text for that moment, empty when it does not apply.
    virtual QString LinkFor(TqnvDataLinkLoadMethod LoadMethod) const = 0;
    virtual bool IsExpressionLinked() const = 0;
};

class TqnvDataLink : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    // Only for links that load at preview time and whose text differs from Other's.
    QString Diff(const QString &PropName, const TqnvDataLink *Other) const;

    QString Link() const { return FLink; }
    void SetLink(const QString &Value) { FLink = Value; }
    int ProcessingType() const { return FProcessingType; }
    void SetProcessingType(int Value) { FProcessingType = Value; }
    int LoadingType() const { return FLoadingType; }
    void SetLoadingType(int Value) { FLoadingType = Value; }

    // The operations below take a link that may be null (an object without one).
    static TqnvDataLinkLoadType GetLoadType(TqnvDataLinkLoadMethod LoadMethod);
    static QString GetLink(const TqnvDataLink *Link, TqnvDataLinkLoadMethod LoadMethod);
    static bool IsExpressionLink(const TqnvDataLink *Link);
    // Templates keep every link with a text; the source copies in prepared pages (the
    // dictionary, ComponentState csQnvSerializeToDict) only links that load for the preview.
    static bool IsDataLinkStored(const TqnvDataLink *Link, int ComponentState);
    // An expression link's text is overwritten by its expansion while data is taken.
    static void SaveState(TqnvDataLink *Link);
    static void RestoreState(TqnvDataLink *Link);

private:
    QString FLink;
    QString FTempLink;
    int FProcessingType = dpString;
    int FLoadingType = dltOnGetData;
};

} // namespace tarmin::report
