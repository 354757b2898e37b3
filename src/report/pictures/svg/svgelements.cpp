/*
 * Builds the tree of SVG elements from XML nodes and answers what each element's attributes amount
 * to. ReadNode stores raw styles and children; BuildStylesApplyingSequence then ranks the style
 * sources, and the at... getters read an attribute on demand, keep it if it is set and climb to an
 * ancestor when it says inherit. Later passes expand use elements, combine transforms from the
 * outermost element inwards and collect bounds from the children upwards. Parents own their
 * children, while the links to parent, root, pattern and host are plain pointers set by AddChild.
 */
#include "report/pictures/svg/svgelements.h"

#include "report/pictures/svg/svgxml.h"

#include <cmath>

namespace tarmin::report {

namespace {

using A = TSVGAttribute;
using E = TSVGElement;
using O = TSVGElementOptions;
using W = TSVGSpecificWord;

double diagonal(double w, double h)
{
    // The root of the mean square of both sides, so a square keeps its side length: 100 by 100
    // gives 100, and 300 by 400 gives about 353.6.
    return std::sqrt((w * w + h * h) / 2);
}

bool isTextKind(E e)
{
    return e == E::el_text || e == E::el_tspan || e == E::el_textPath;
}

} // namespace

// Returns null for style, plain text and the path element kind, which have no class here, so
// callers taking kinds from a document have to check the result.
std::unique_ptr<TSVGElementObj> CreateSVGElement(TSVGElement kind)
{
    switch (kind) {
    case E::el_a: return std::make_unique<Tel_a>();
    case E::el_circle: return std::make_unique<Tel_circle>();
    case E::el_clipPath: return std::make_unique<Tel_clipPath>();
    case E::el_defs: return std::make_unique<Tel_defs>();
    case E::el_ellipse: return std::make_unique<Tel_ellipse>();
    case E::el_g: return std::make_unique<Tel_g>();
    case E::el_image: return std::make_unique<Tel_image>();
    case E::el_line: return std::make_unique<Tel_line>();
    case E::el_linearGradient: return std::make_unique<Tel_linearGradient>();
    case E::el_path: return std::make_unique<Tel_path>();
    case E::el_pattern: return std::make_unique<Tel_pattern>();
    case E::el_polygon: return std::make_unique<Tel_polygon>();
    case E::el_polyline: return std::make_unique<Tel_polyline>();
    case E::el_radialGradient: return std::make_unique<Tel_radialGradient>();
    case E::el_rect: return std::make_unique<Tel_rect>();
    case E::el_stop: return std::make_unique<Tel_stop>();
    case E::el_svg: return std::make_unique<Tel_svg>();
    case E::el_switch: return std::make_unique<Tel_switch>();
    case E::el_text: return std::make_unique<Tel_text>();
    case E::el_textPath: return std::make_unique<Tel_textPath>();
    case E::el_tspan: return std::make_unique<Tel_tspan>();
    case E::el_use: return std::make_unique<Tel_use>();
    default: return nullptr;
    }
}

TSVGElementObj::TSVGElementObj(TSVGElement kind)
{
    SetElement(kind);
}

TSVGElementObj::~TSVGElementObj() = default;

void TSVGElementObj::SetElement(TSVGElement kind)
{
    FElement = kind;
    // Works out the accepted set once per kind and keeps it as bits, which the getters test on
    // each access.
    const TSVGAttributeSet accepted = SVGAcceptedAttributes(kind);
    for (int i = 0; i < kSVGAttributeCount; ++i)
        FIsAttrEnabled.set(size_t(i), accepted.Contains(A(i)));
}

TSVGElementObj *TSVGElementObj::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? FItems[size_t(index)].get() : nullptr;
}

// Position among the parent's children, found by a linear search; -1 without a parent.
// CreatePlainText uses it to tell a first child from a later one.
int TSVGElementObj::SerialNumber() const
{
    if (!FParent)
        return -1;
    for (int i = 0; i < FParent->GetCount(); ++i) {
        if (FParent->GetItem(i) == this)
            return i;
    }
    return -1;
}

QString TSVGElementObj::ElementName() const
{
    return QLatin1String(SVGElementData(FElement).Name);
}

// Takes ownership and returns a plain pointer that stays valid while the child is in the list. The
// links are copied from this element, so it has to be attached to its own root before children are
// added.
TSVGElementObj *TSVGElementObj::AddChild(std::unique_ptr<TSVGElementObj> child)
{
    TSVGElementObj *c = child.get();
    c->FParent = this;
    c->FRoot = FRoot;
    // A child that already has a pattern keeps it and does not take over an outer one.
    if (!c->FPattern)
        c->FPattern = FPattern;
    // An svg or pattern becomes the host of its children, the element whose view box their
    // relative sizes refer to; other kinds pass on their own host.
    c->FHostSVG = FElement == E::el_svg || FElement == E::el_pattern ? this : FHostSVG;
    FItems.push_back(std::move(child));
    return c;
}

void TSVGElementObj::ClearItems()
{
    // Destroys the children from last to first, so each goes while its earlier siblings still
    // exist.
    while (!FItems.empty())
        FItems.pop_back();
}

void TSVGElementObj::Clear()
{
    ClearItems();
    FClasses.clear();
    FInlineStyle.Clear();
    FAttributeStyle.Clear();
    // The sequence holds plain pointers, some of them to the two styles just cleared, so it is
    // emptied along with them.
    FStylesApplyingSequence.clear();
    FAttrObj.clear();
    FAttrUnset.reset();
    FID.clear();
}

TSVGElementOptionSet TSVGElementObj::Options() const
{
    return SVGElementData(FElement).Options;
}

void TSVGElementObj::ReadNode(const TqnvSVGXMLItem &node)
{
    const TqnvSVGAttributeNodes &attributes = node.AttributeNodes();
    FID = attributes.GetValueByName(QStringLiteral("id"));
    for (int i = 0; i < attributes.GetCount(); ++i)
        ReadAttribute(attributes.GetName(i), attributes.GetValue(i));
    if (HasOption(O::eoHaveChild))
        ReadChildren(node);
}

// Keeps the text unparsed and does not check whether the element supports the name; that happens
// when the attribute is read.
void TSVGElementObj::ReadAttribute(const QString &name, const QString &value)
{
    if (name == QLatin1String("style"))
        FInlineStyle.SetValuesFromText(value);
    else if (name == QLatin1String("class"))
        FClasses = SplitTrimmedList(value, QLatin1Char(' '));
    else
        FAttributeStyle.SetStyle(name, value);
}

void TSVGElementObj::ReadChildren(const TqnvSVGXMLItem &node)
{
    for (int i = 0; i < node.Count(); ++i) {
        const TqnvSVGXMLItem *child = node.Item(i);
        TSVGElement kind;
        // An unknown tag is skipped together with everything below it.
        if (!FindSVGElement(child->Name(), kind) || kind == E::el_PathElement)
            continue;
        if (kind == E::el_style) {
            QString text;
            for (int k = 0; k < child->Count(); ++k)
                text += child->Item(k)->Text();
            // Rules go to the root's single style sheet, wherever the style element stands. Its
            // text is joined from the child nodes, with the node's own value used when they give
            // none.
            if (FRoot)
                FRoot->ReadStyle(text.isEmpty() ? child->Value() : text);
            continue;
        }
        if (kind == E::el_PlainText) {
            TSVGCustomText::CreatePlainText(*this, child->Text(), node.Count(), i);
            continue;
        }
        std::unique_ptr<TSVGElementObj> element = CreateSVGElement(kind);
        if (!element)
            continue;
        // Attaching comes before reading. A nested style element needs FRoot to deliver its rules,
        // and CreatePlainText looks at the parent and the position of the element it fills.
        AddChild(std::move(element))->ReadNode(*child);
    }
}

// Lists the style sources from strongest to weakest: inline style, element with id, id, classes in
// their written order, element name, "*", and finally the plain attributes. It has to run after
// the whole document is read, since a later style element can still add rules.
void TSVGElementObj::BuildStylesApplyingSequence()
{
    FStylesApplyingSequence.clear();
    auto add = [this](const TqnvCSSStyle *style) {
        // Missing and empty styles are left out, so each entry of the sequence has something to
        // read.
        if (style && style->Count() > 0)
            FStylesApplyingSequence.push_back(style);
    };
    const TqnvCSSList *sheet = FRoot ? &FRoot->StyleList() : nullptr;
    auto rule = [sheet](const QString &name) { return sheet ? sheet->GetStyleByName(name) : nullptr; };
    add(&FInlineStyle);
    if (!FID.isEmpty()) {
        add(rule(ElementName() + QLatin1Char('#') + FID));
        add(rule(QLatin1Char('#') + FID));
    }
    for (const QString &c : FClasses)
        add(rule(QLatin1Char('.') + c));
    add(rule(ElementName()));
    add(rule(QStringLiteral("*")));
    // Has to stay last: GetAttrObj takes the back of the sequence as the attribute style whenever
    // that style is not empty.
    add(&FAttributeStyle);
}

void TSVGElementObj::checkAttrEnabled(TSVGAttribute a) const
{
    if (!FIsAttrEnabled.test(size_t(a)))
        RaiseSVGError(QStringLiteral("Unsupported: \"%1.%2\"").arg(ElementName(), QLatin1String(SVGAttributeData(a).Name)));
}

// Returns the kept object or, for an unset attribute, a default one built in scratch. The caller
// owns scratch and must not use the reference after it is gone.
const TSVGAttributeObj &TSVGElementObj::attrForRead(TSVGAttribute a, std::optional<TSVGAttributeObj> &scratch)
{
    if (const TSVGAttributeObj *kept = keptAttr(a))
        return *kept;
    checkAttrEnabled(a);
    if (!FAttrUnset[size_t(a)]) {
        // The first read: the styles decide whether the attribute is set. A default object
        // holds only what its kind and element give it, so it is made again for later reads.
        const TSVGAttributeObj &read = GetAttrObj(a);
        if (!read.IsDefault())
            return read;
        forgetAttr(a);
        // Remembers the outcome, so later reads of an unset attribute do not walk the styles
        // again.
        FAttrUnset[size_t(a)] = true;
    }
    return scratch.emplace(this, a);
}

TSVGAttributeObj *TSVGElementObj::keptAttr(TSVGAttribute a) const
{
    for (const KeptAttr &kept : FAttrObj) {
        if (kept.attribute == a)
            return kept.object.get();
    }
    return nullptr;
}

void TSVGElementObj::forgetAttr(TSVGAttribute a)
{
    std::erase_if(FAttrObj, [a](const KeptAttr &kept) { return kept.attribute == a; });
}

// Makes the object and keeps it before its value is read, so a request for the same attribute
// during that read finds this object instead of making a second.
TSVGAttributeObj &TSVGElementObj::GetAttrObj(TSVGAttribute a)
{
    checkAttrEnabled(a);
    if (TSVGAttributeObj *kept = keptAttr(a))
        return *kept;
    // A pointer, not a reference into the list: reading a value may keep or forget other
    // attributes of this element and so move the list.
    TSVGAttributeObj *const object =
        FAttrObj.emplace_back(KeptAttr{a, std::make_unique<TSVGAttributeObj>(this, a)}).object.get();
    if (FStylesApplyingSequence.empty())
        return *object;
    if (object->IsCSS()) {
        // The first source that yields a value wins, which is what makes the order of the sequence
        // a precedence.
        for (const TqnvCSSStyle *style : FStylesApplyingSequence) {
            if (object->IsCanReadSVGValue(*style))
                break;
        }
    } else if (FAttributeStyle.Count() > 0) {
        // Names that are not style properties on this element are taken from its attributes alone;
        // writing them in a style has no effect.
        object->IsCanReadSVGValue(*FStylesApplyingSequence.back());
    }
    return *object;
}

bool TSVGElementObj::IsAttrSet(TSVGAttribute a)
{
    // The enabled test comes first because reading an unsupported attribute raises an error; here
    // it counts as not set.
    return FIsAttrEnabled.test(size_t(a)) && !readAttr(a, [](const TSVGAttributeObj &o) { return o.IsDefault(); });
}

namespace {

// The nearest ancestor that takes the attribute; inherited values come from it.
TSVGElementObj *inheritFrom(TSVGElementObj *e, TSVGAttribute a)
{
    // Ancestors that do not support the attribute are passed over, so the getters can call it on
    // the result without raising an error.
    for (TSVGElementObj *p = e->Parent(); p; p = p->Parent()) {
        if (p->GetIsAttrEnabled(a))
            return p;
    }
    return nullptr;
}

} // namespace

double TSVGElementObj::atAlpha(TSVGAttribute a)
{
    // An unsupported opacity counts as 1 and so has no effect in the products built from it.
    return FIsAttrEnabled.test(size_t(a)) ? readAttr(a, [](const TSVGAttributeObj &o) { return o.GetAlpha(); }) : 1.0;
}

TSVGColorSW TSVGElementObj::atColorInherit(TSVGAttribute a)
{
    TSVGColorSW c = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetColorInherit(); });
    if (c.SW == W::svg_inherit) {
        if (TSVGElementObj *p = inheritFrom(this, a))
            return p->atColorInherit(a);
        // With no ancestor left to ask, the colour is opaque black.
        c = {W::qnv_RGBA, 0, 0, 0, 1};
    }
    return c;
}

// Resolves currentcolor through the color attribute: the element's own if it supports one,
// otherwise the nearest ancestor's, otherwise black.
TSVGColorSW TSVGElementObj::atColorCurrent(TSVGAttribute a)
{
    const TSVGColorSW c = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetColorCurrent(); });
    if (c.SW != W::svg_currentcolor)
        return c;
    if (FIsAttrEnabled.test(size_t(A::at_color)))
        return atColorInherit(A::at_color);
    if (TSVGElementObj *p = inheritFrom(this, A::at_color))
        return p->atColorInherit(A::at_color);
    return {W::qnv_RGBA, 0, 0, 0, 1};
}

double TSVGElementObj::atFontWeight(TSVGAttribute a)
{
    const TNumberSW w = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetFontWeight(); });
    if (w.SW == W::qnv_noMater)
        return w.Value;
    TSVGElementObj *p = inheritFrom(this, a);
    // The ancestor is resolved first, so nested "bolder" or "lighter" steps build on each other.
    // Without an ancestor the starting weight is 400.
    const double parent = p ? p->atFontWeight(a) : 400;
    if (w.SW == W::svg_bolder || w.SW == W::svg_lighter)
        return RelativeFontWeight(w.SW, parent);
    return parent;
}

double TSVGElementObj::atLengthInherit(TSVGAttribute a)
{
    const TSVGLengthSW l = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetLengthInherit(); });
    if (l.SW != W::svg_inherit)
        return l.Value;
    // The ancestor answers with its own value, so an inherited length is the one that the ancestor
    // itself reads.
    if (TSVGElementObj *p = inheritFrom(this, a))
        return p->atLengthInherit(a);
    return 0;
}

std::vector<double> TSVGElementObj::atLengthListNoneInherit(TSVGAttribute a)
{
    // Unlike the other inheriting getters, this one asks an ancestor when the element does not
    // support the attribute, where they would raise an error.
    if (!FIsAttrEnabled.test(size_t(a))) {
        TSVGElementObj *p = inheritFrom(this, a);
        return p ? p->atLengthListNoneInherit(a) : std::vector<double>();
    }
    const TSVGLengthArraySW list = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetLengthListNoneInherit(); });
    if (list.SW == W::svg_inherit) {
        TSVGElementObj *p = inheritFrom(this, a);
        return p ? p->atLengthListNoneInherit(a) : std::vector<double>();
    }
    std::vector<double> result;
    // The keyword none ends with an empty list, the same result as having no ancestor to inherit
    // from.
    if (list.SW == W::qnv_noMater) {
        for (const TSVGLength &l : list.Arr)
            result.push_back(l.Value);
    }
    return result;
}

double TSVGElementObj::atNumberInherit(TSVGAttribute a)
{
    const TNumberSW n = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetNumberSW(); });
    if (n.SW != W::svg_inherit)
        return n.Value;
    TSVGElementObj *p = inheritFrom(this, a);
    return p ? p->atNumberInherit(a) : 0;
}

TSVGPaint TSVGElementObj::atPaint(TSVGAttribute a)
{
    TSVGPaint paint = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetPaint(); });
    if (paint.SW == W::svg_inherit) {
        if (TSVGElementObj *p = inheritFrom(this, a))
            return p->atPaint(a);
        // Nothing to inherit means no paint: a fresh object drops whatever was read before, and
        // alpha 0 agrees with svg_none.
        paint = TSVGPaint();
        paint.SW = W::svg_none;
        paint.Alpha = 0;
        return paint;
    }
    if (paint.SW == W::svg_currentcolor) {
        // currentcolor is resolved on the element that carries it. A child inheriting the paint
        // calls atPaint on its ancestor and so receives the ancestor's colour already worked out.
        const TSVGColorSW c = FIsAttrEnabled.test(size_t(A::at_color)) ? atColorInherit(A::at_color)
                                                                    : TSVGColorSW{W::qnv_RGBA, 0, 0, 0, 1};
        paint.SW = W::qnv_RGBA;
        paint.R = c.R;
        paint.G = c.G;
        paint.B = c.B;
        paint.Alpha = c.Alpha;
    }
    return paint;
}

TSVGSpecificWord TSVGElementObj::atSpecificWord(TSVGAttribute a)
{
    const TSVGSpecificWord w = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetSpecificWord(); });
    if (w != W::svg_inherit)
        return w;
    TSVGElementObj *p = inheritFrom(this, a);
    // Without an ancestor the word inherit itself is returned, so callers should compare with the
    // words they act on and not assume a resolved one.
    return p ? p->atSpecificWord(a) : w;
}

TSVGWordSet TSVGElementObj::atSpecificWordSet(TSVGAttribute a)
{
    const TSVGWordSet s = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetSpecificWordSet(); });
    if (!s.Contains(W::svg_inherit))
        return s;
    TSVGElementObj *p = inheritFrom(this, a);
    return p ? p->atSpecificWordSet(a) : TSVGWordSet();
}

QString TSVGElementObj::atStringInherit(TSVGAttribute a)
{
    const TSVGStringSW s = readAttr(a, [](const TSVGAttributeObj &o) { return o.GetStringInherit(); });
    if (s.SW != W::svg_inherit)
        return s.S;
    TSVGElementObj *p = inheritFrom(this, a);
    return p ? p->atStringInherit(a) : QString();
}

// Searches depth first in child order, so the first of several equal ids wins. With originalsOnly,
// a subtree marked as use content is skipped as a whole.
TSVGElementObj *TSVGElementObj::FindByID(const QString &id, bool originalsOnly)
{
    if (id.isEmpty() || (originalsOnly && FIsUseContent))
        return nullptr;
    if (FID == id)
        return this;
    for (auto &child : FItems) {
        if (TSVGElementObj *found = child->FindByID(id, originalsOnly))
            return found;
    }
    return nullptr;
}

std::unique_ptr<TSVGElementObj> TSVGElementObj::CreateOfSameClass() const
{
    return CreateSVGElement(FElement);
}

TSVGElementObj *TSVGElementObj::Clone(TSVGElementObj *parent) const
{
    std::unique_ptr<TSVGElementObj> copy = CreateOfSameClass();
    if (!copy)
        return nullptr;
    // The copy is attached before it is filled, because AssignTo works out its pattern from the
    // new parent, and the children in turn depend on the pattern set here.
    TSVGElementObj *c = parent->AddChild(std::move(copy));
    AssignTo(*c);
    for (const auto &child : FItems)
        child->Clone(c);
    return c;
}

void TSVGElementObj::AssignTo(TSVGElementObj &dest) const
{
    dest.FID = FID;
    // The pattern follows the copy's new place in the tree, not that of the source.
    if (dest.FParent)
        dest.FPattern = dest.FParent->FElement == E::el_pattern ? dest.FParent : dest.FParent->FPattern;
    if (dest.FElement == E::el_pattern)
        dest.FPattern = &dest;
    if (!dest.IsRoot())
        dest.FStylesApplyingSequence = FStylesApplyingSequence;
    dest.FIsAttrEnabled = FIsAttrEnabled;
    dest.FAttrUnset.reset();
    dest.FAttrObj.clear();
    for (const KeptAttr &kept : FAttrObj) {
        // Only set attributes are carried over, each rebound to the copy. Defaults are left to be
        // made again on the next read, which is why the unset marks were reset.
        if (!kept.object->IsDefault() && FIsAttrEnabled.test(size_t(kept.attribute)))
            dest.FAttrObj.push_back({kept.attribute, std::make_unique<TSVGAttributeObj>(*kept.object, &dest)});
    }
    dest.FInlineStyle.Clear();
    FInlineStyle.AssignTo(dest.FInlineStyle);
    dest.FAttributeStyle.Clear();
    FAttributeStyle.AssignTo(dest.FAttributeStyle);
    dest.FClasses = FClasses;
    dest.FSwitchedOn = FSwitchedOn;
    dest.FCompleteMatrix = FCompleteMatrix;
    dest.FInnerMatrix = FInnerMatrix;
    dest.FObjBounds = FObjBounds;
}

void TSVGElementObj::ClarifyOwnShorthandProperties()
{
    ClarifyShorthand(FInlineStyle, W::css_font);
}

void TSVGElementObj::CalcSelfBounds(TSingleBounds &)
{
    // A kind with eoSelfBounds has to override this; reaching it means the option table and the
    // classes disagree.
    RaiseSVGError(ElementName() + QStringLiteral(".CalcSelfBounds"));
}

double TSVGElementObj::GetPatternFactor()
{
    if (!IsInPattern())
        RaiseSVGError(QStringLiteral("GetPatternFactor outside <pattern>"));
    return FPattern->GetPatternFactor();
}

double TSVGElementObj::GetHostWidth()
{
    // Without a usable host the root answers, and without a root the size is 0.
    if (auto *host = dynamic_cast<Tel_svg *>(FHostSVG))
        return host->GetViewBoxWidth();
    return FRoot ? FRoot->GetHostWidth() : 0;
}

double TSVGElementObj::GetHostHeight()
{
    if (auto *host = dynamic_cast<Tel_svg *>(FHostSVG))
        return host->GetViewBoxHeight();
    return FRoot ? FRoot->GetHostHeight() : 0;
}

double TSVGElementObj::GetHostDiagonal()
{
    if (auto *host = dynamic_cast<Tel_svg *>(FHostSVG))
        return host->GetViewBoxDiagonal();
    return FRoot ? FRoot->GetHostDiagonal() : 0;
}

void TSVGElementObj::GetTransform(TSVGTransform &matrix)
{
    matrix = FIsAttrEnabled.test(size_t(A::at_transform)) ? atMatrix(A::at_transform) : IdentityTransform();
}

double TSVGElementObj::CalcFillOpacity()
{
    // Multiplies down from the root: fill-opacity 0.5, opacity 0.5 and a parent result of 0.8 give
    // 0.2.
    const double parent = FParent ? FParent->CalcFillOpacity() : 1.0;
    return atAlpha(A::at_fill_opacity) * atAlpha(A::at_opacity) * parent;
}

double TSVGElementObj::CalcStrokeOpacity()
{
    const double parent = FParent ? FParent->CalcStrokeOpacity() : 1.0;
    return atAlpha(A::at_stroke_opacity) * atAlpha(A::at_opacity) * parent;
}

bool TSVGElementObj::IsForceLengthToPercent()
{
    if (!IsInPattern())
        return false;
    auto *pattern = static_cast<Tel_svg *>(FPattern);
    // A viewBox on the pattern takes precedence: when it is set, patternContentUnits is not
    // consulted.
    return !pattern->IsAttrSet(A::at_viewBox)
        && pattern->atSpecificWord(A::at_patternContentUnits) == W::svg_objectBoundingBox;
}

const TSVGCanvasClass &TSVGElementObj::CanvasClass() const
{
    return FRoot ? FRoot->SVGCanvasClass() : *DefaultSVGCanvasClass();
}

void TSVGElementObj::ForEach(const std::function<void(TSVGElementObj &)> &visit)
{
    visit(*this);
    // Counts by index and reads the size afresh each time, so children appended during the visit
    // are visited too and growth of the list does not break the loop.
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->ForEach(visit);
}

void TSVGElementObj::ClarifyUses()
{
    if (auto *use = dynamic_cast<Tel_use *>(this)) {
        use->Construct();
        // Does not go into the children of a use element; expanding it is left to Construct.
        return;
    }
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->ClarifyUses();
}

void TSVGElementObj::CalculateMatrices()
{
    // Stops the whole subtree, not just this element. A pattern has no eoMatrix, so its content is
    // not reached by the pass from outside.
    if (!HasOption(O::eoMatrix))
        return;
    CalcMatrix();
    for (auto &child : FItems)
        child->CalculateMatrices();
}

void TSVGElementObj::CalcMatrix()
{
    std::vector<TSVGElementObj *> chain;
    // Collects the path up to the root, or up to and including the nearest pattern, whose content
    // has a coordinate system of its own.
    for (TSVGElementObj *e = this; e; e = e->FParent) {
        chain.push_back(e);
        if (e->FElement == E::el_pattern)
            break;
    }
    FCompleteMatrix = IdentityTransform();
    FInnerMatrix = IdentityTransform();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TSVGTransform t;
        (*it)->GetTransform(t);
        const bool isSVG = (*it)->FElement == E::el_svg || (*it)->FElement == E::el_pattern;
        // The inner matrix starts again at each svg or pattern. For svg, g, rect it combines g and
        // rect, while the complete matrix takes in the svg transform as well.
        FInnerMatrix = isSVG ? IdentityTransform() : MultiplyTransform(t, FInnerMatrix);
        FCompleteMatrix = MultiplyTransform(t, FCompleteMatrix);
    }
}

void TSVGElementObj::ClarifyBounds()
{
    // Children go first, because the union below reads their stored bounds.
    for (auto &child : FItems)
        child->ClarifyBounds();
    const TSVGElementOptionSet o = Options();
    bool haveChildBounds = false;
    TSingleBounds united;
    if (o.Contains(O::eoChildBounds) && !FItems.empty()) {
        for (auto &child : FItems) {
            const TSVGElementOptionSet co = child->Options();
            // Children without bounds, such as defs or a gradient inside a group, would otherwise
            // add their default rectangle to the union.
            if (!co.Contains(O::eoChildBounds) && !co.Contains(O::eoSelfBounds))
                continue;
            united = haveChildBounds ? UnionBounds(united, child->FObjBounds) : child->FObjBounds;
            haveChildBounds = true;
        }
        if (o.Contains(O::eoSelfBounds)) {
            TSingleBounds self;
            CalcSelfBounds(self);
            united = haveChildBounds ? UnionBounds(united, self) : self;
        }
        FObjBounds = united;
    } else if (o.Contains(O::eoSelfBounds)) {
        // Also taken by an element with both options but no children, such as a text with a single
        // piece of content.
        CalcSelfBounds(FObjBounds);
    }
}

void TSVGElementObj::GetBounds(TSingleBounds &bounds)
{
    const TSVGElementOptionSet o = Options();
    if (!o.Contains(O::eoChildBounds) && !o.Contains(O::eoSelfBounds))
        RaiseSVGError(ElementName() + QStringLiteral(".GetBounds"));
    bounds = FObjBounds;
}

double TSVGElementObj::GetDiagonal()
{
    return diagonal(GetWidth(), GetHeight());
}

double TSVGElementObj::GetDirectionalSize(TSVGDirection direction)
{
    switch (direction) {
    case TSVGDirection::sdHorizontal: return GetWidth();
    case TSVGDirection::sdVertical: return GetHeight();
    case TSVGDirection::sdDiagonal: return GetDiagonal();
    default: RaiseSVGError(QStringLiteral("Wrong Direction"));
    }
}

double TSVGElementObj::GetDirectionalHostSize(TSVGDirection direction)
{
    switch (direction) {
    case TSVGDirection::sdHorizontal: return GetHostWidth();
    case TSVGDirection::sdVertical: return GetHostHeight();
    case TSVGDirection::sdDiagonal: return GetHostDiagonal();
    default: RaiseSVGError(QStringLiteral("Wrong Direction"));
    }
}

bool TSVGElementObj::IsNeedsPainting()
{
    if (!HasOption(O::eoPaint) || !FSwitchedOn)
        return false;
    // The attribute is tested for support first, since atSpecificWord raises an error for an
    // unsupported one.
    if (FIsAttrEnabled.test(size_t(A::at_display)) && atSpecificWord(A::at_display) == W::svg_none)
        return false;
    if (FIsAttrEnabled.test(size_t(A::at_visibility))) {
        const W v = atSpecificWord(A::at_visibility);
        if (v == W::svg_hidden || v == W::svg_collapse)
            return false;
    }
    return true;
}

TSVGGradientStopData Tel_stop::GetStopData()
{
    TSVGGradientStopData stop;
    const TSVGColorSW c = atColorCurrent(A::at_stop_color);
    // Both opacities apply: a colour with alpha 0.5 and a stop-opacity of 0.5 give 0.25.
    stop.SVGColor = {c.R, c.G, c.B, c.Alpha * atAlpha(A::at_stop_opacity)};
    stop.Offset = atAlpha(A::at_offset);
    return stop;
}

void TSVGCustomText::CreatePlainText(TSVGElementObj &parent, const QString &text, int childNodeCount,
                                     int childNodeIndex)
{
    auto *owner = dynamic_cast<TSVGCustomText *>(&parent);
    // Text directly inside other elements, such as the line breaks between the shapes of a group,
    // is dropped here.
    if (!owner || !isTextKind(parent.Element()))
        return;
    // Sole content is stored in the element itself. A nested text element that is not the first
    // child gets a leading blank to part it from what stands before.
    if (childNodeCount == 1) {
        const TSVGElementObj *grand = parent.Parent();
        const bool blank = grand && isTextKind(grand->Element()) && parent.SerialNumber() > 0;
        owner->FText = blank ? QLatin1Char(' ') + text : text;
        return;
    }
    // In mixed content each piece of text becomes a child of the parent's kind, which keeps the
    // pieces in order with the nested elements. For "a", a tspan holding "b", then "c", the parts
    // become "a", " b" and " c".
    std::unique_ptr<TSVGElementObj> chunk = CreateSVGElement(parent.Element());
    static_cast<TSVGCustomText &>(*chunk).FText = childNodeIndex > 0 ? QLatin1Char(' ') + text : text;
    parent.AddChild(std::move(chunk));
}

} // namespace tarmin::report
