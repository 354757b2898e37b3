#pragma once

namespace tarmin {

// What a block transfer reports while it runs. The link is headless: the windows adapt their
// progress bars to this, and tests record it.
class LinkProgress {
public:
    virtual ~LinkProgress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    // Advances the position by one.
    virtual void step() = 0;
};

} // namespace tarmin
