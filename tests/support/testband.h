#pragma once
// A band for the component trees of report model tests, where the views layer that brings the
// real bands is not linked; and the geometry and font that views publish, for test classes.
#include "report/model/component.h"
#include "report/model/reflect.h"

namespace tarmin::test {

template <class T>
void publishView(report::PropertyTable<T> &t)
{
    using report::TqnvComponent;
    t.number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
        .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
        .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
        .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight)
        .owned("Font", "TFont", &TqnvComponent::Font)
        .storedWhen([](const T *o) { return !o->ParentFont(); })
        .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
        .boolean("Visible", &TqnvComponent::Visible, &TqnvComponent::SetVisible, true);
}

class TTestBand : public report::TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = report::makeClassInfo<TTestBand, report::TqnvComponent>(
            "TTestBand", [](report::PropertyTable<TTestBand> &t) { publishView(t); });
        return info;
    }
    bool IsBand() const override { return true; }
};

} // namespace tarmin::test
