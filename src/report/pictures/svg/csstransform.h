#pragma once
#include "report/pictures/svg/svgcomponents.h"
#include "report/pictures/svg/svghelpers.h"
#include "report/pictures/svg/svgparse.h"

#include <QString>

#include <vector>

// Transform attributes: functions with their arguments as written, resolved by the caller into
// numbers, and the matrix of a list in SVG order.
namespace tarmin::report {

enum class TCSSTransformFunction : uint8_t {
    tf_matrix, tf_rotate, tf_scale, tf_scaleX, tf_scaleY, tf_skew, tf_skewX, tf_skewY, tf_translate,
    tf_translateX, tf_translateY, tf_unknown,
};

// Exact and case-sensitive; tf_unknown for any other name.
TCSSTransformFunction FindTransformFunction(const QString &name);

class TCSSTransformObj {
public:
    // Arguments as a length list; a count the function does not take makes it tf_unknown.
    TCSSTransformObj(const QString &name, const QString &values);
    static TCSSTransformObj CreateMatrix(const TSVGTransform &matrix);
    TCSSTransformObj CreateCopy() const { return *this; }

    TCSSTransformFunction Func() const { return FFunc; }
    const std::vector<TSVGLength> &RawData() const { return FRawData; }
    const std::vector<double> &Data() const { return FData; }
    const std::vector<TSVGDirection> &Direction() const { return FDirection; }

    // Copies the raw lengths and directions into arrays sized by the caller, from total on.
    void GetRawData(std::vector<TSVGLength> &rawData, std::vector<TSVGDirection> &direction, int &total) const;
    // Takes one number per raw argument from data at current: rotate's angle in radians,
    // skew angles as their tangents.
    void SetData(const std::vector<double> &data, int &current);
    TSVGTransform GetMatrix() const;

private:
    TCSSTransformObj() = default;
    TCSSTransformFunction FFunc = TCSSTransformFunction::tf_unknown;
    std::vector<TSVGLength> FRawData;
    std::vector<double> FData;
    std::vector<TSVGDirection> FDirection;
};

class TCSSSVGTransformList {
public:
    TCSSSVGTransformList() = default;
    // Functions as written; unknown ones and wrong argument counts are dropped.
    explicit TCSSSVGTransformList(const QString &s);

    int Count() const { return int(items_.size()); }
    const TCSSTransformObj &Item(int index) const { return items_.at(size_t(index)); }
    TCSSTransformObj CloneItem(int index) const { return items_.at(size_t(index)).CreateCopy(); }
    void SetTransform(const TSVGTransform &matrix);
    // All functions' raw lengths and directions, concatenated in list order.
    void GetRawData(std::vector<TSVGLength> &rawData, std::vector<TSVGDirection> &direction) const;
    // The resolved numbers, in the order GetRawData gave them.
    void SetData(const std::vector<double> &data);
    // The last written function applies to a point first. A product that overflows gives the
    // zero matrix.
    TSVGTransform GetMatrix() const;

private:
    std::vector<TCSSTransformObj> items_;
};

} // namespace tarmin::report
