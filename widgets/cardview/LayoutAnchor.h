#pragma once
// One position along one axis of a card's layout: measured from a reference
// anchor by an offset (or by an item's width or height), in pixels when the
// value lies outside -1 to 1 and as a fraction of the card's extent otherwise,
// and written to an item's coordinate or to the anchor's own storage.
class LayoutAnchor {
public:
    LayoutAnchor() = default;
    LayoutAnchor(const LayoutAnchor&) = delete;
    LayoutAnchor& operator=(const LayoutAnchor&) = delete;

    // True when a value is taken in pixels rather than as a fraction.
    static bool IsAbsolute(float inValue);

    void setReference(const LayoutAnchor* inReference) { fReference = inReference; }
    // Measures by inOffset from the reference; drops an extent source.
    void setOffset(float inOffset);
    // Measures by the value at inSource (an item's width or height).
    void setExtentSource(float* inSource);
    // Writes the computed position to inTarget (an item's x or y).
    void bindTarget(float* inTarget);
    // Sets the position directly (the card's own edges).
    void setPosition(float inPosition) { *fTarget = inPosition; }

    // Computes the position for a card extent inExtent (0 keeps the last
    // scale); inSign -1 measures an extent backwards from the reference.
    void compute(float inExtent, float inSign);
    float position() const { return *fTarget; }

    bool isAbsolute() const { return fAbsolute; }
    float scale() const { return fScale; }

private:
    const LayoutAnchor* fReference = nullptr;
    bool fAbsolute = false;
    float fScale = 1;
    float fOffset = 0;
    float* fSource = nullptr;
    float fOwnPosition = 0;
    float* fTarget = &fOwnPosition;
};
