#pragma once
// A band cut into parts where the room on a page or column ends: its stretcheable objects give
// the part that fits and go on in the next part with the rest, the objects below them follow,
// and the band gets its objects back, in their own order and at its own height, when the parts
// are out. The engine says how much room each part has and puts the parts out.
#include <map>
#include <vector>

namespace tarmin::report {

class TqnvBand;
class TqnvReportComponent;

class TqnvBandParts {
public:
    // Takes the band's objects out of it: each part puts back what it holds.
    explicit TqnvBandParts(TqnvBand &Band);

    // Every object is out.
    bool Done() const { return split_.empty(); }
    // An object still to put out starts above Height.
    bool Crossing(double Height) const;
    // The next part, down to Height, goes into the band; Body is the room of a page's body (an
    // object taller than that goes out whole where it starts). True when anything was put in.
    bool TakePart(double Height, double Body);
    // Nothing fits even an empty page: the rest goes into the band whole, cut at Height.
    void TakeRest(double Height);
    // The part Height high is out: the rest moves up to start the next one.
    void NextPart(double Height);
    // The band takes its objects back.
    void GiveBack();

private:
    // Shifts holds how far each object has gone down while one part is made.
    void MoveObjectsBelow(TqnvReportComponent *Above, double Distance, std::map<TqnvReportComponent *, double> &Shifts);

    TqnvBand &band_;
    double height_;
    // The band's objects in their order; those still to put out.
    std::vector<TqnvReportComponent *> saved_, split_;
};

} // namespace tarmin::report
