// GOutline: a path of moves, lines, cubic curves, rectangles and closes (the
// PDF path operators m, re, l, c, v, y and h), held as byte code in one
// GBuffer: each record is an operator byte followed by its coordinates as
// little-endian IEEE doubles at whatever offset they fall, without padding.
//
//   operator  node                              coordinates            bytes
//   1         move to                           x y                    17
//   2         rectangle                         x y width height       33
//   3         line to                           x y                    17
//   4         curve                             c1 c2 end              49
//   5         curve, first control = current   c2 end                 33
//   6         curve, second control = end       c1 end                 33
//   7         close subpath                     -                      1
//
// Nodes are numbered from 0: moves, lines and curves are one node each, a
// rectangle four (its corners in RectToPoints order), a close none.
//
// GOutlineIterator walks the records; it refers to the outline's storage and
// is valid while the outline is not changed.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GTable.h"
#include "geometry/GMatrixBase.h"
#include "geometry/GQuadPointBase.h"

class GOutline {
public:
    enum Operator : unsigned char {
        cNone = 0,
        cMoveTo = 1,
        cRect = 2,
        cLineTo = 3,
        cCurveTo = 4,
        cVCurveTo = 5,
        cYCurveTo = 6,
        cClose = 7
    };

    GOutline() = default;
    GOutline(const GOutline& inOther) = default;
    GOutline(GOutline&& ioOther) noexcept = default;
    GOutline& operator=(const GOutline& inOther) = default;
    GOutline& operator=(GOutline&& ioOther) noexcept = default;
    ~GOutline() = default;

    // The record length of an operator (0 for a byte that is no operator).
    static int32_t GetRecordLength(unsigned char inOperator);

    void AppendMoveTo(const GPointBase<double>& inPoint);
    void AppendLineTo(const GPointBase<double>& inPoint);
    void AppendBezier(const GPointBase<double>& inControl1, const GPointBase<double>& inControl2,
                      const GPointBase<double>& inEnd);
    void AppendVBezier(const GPointBase<double>& inControl2, const GPointBase<double>& inEnd);
    void AppendYBezier(const GPointBase<double>& inControl1, const GPointBase<double>& inEnd);
    void AppendRect(const GPointBase<double>& inOrigin, const GSizeBase<double>& inSize);
    // x = minX, y = minY, width and height from the bounds; both +infinity
    // when any bound is infinite.
    void AppendRect(const GRectBase<double>& inRect);
    void Close();
    // The other outline's bytes, unchanged.
    void AppendOutline(const GOutline& inOther);

    // The outline becomes one record (126 bytes reserved).
    void SetMoveTo(const GPointBase<double>& inPoint);
    void SetRect(const GPointBase<double>& inOrigin, const GSizeBase<double>& inSize);
    void SetRect(const GRectBase<double>& inRect);
    // Length 0; the storage stays.
    void Clear() { fData.Clear(); }

    const GBuffer& GetData() const { return fData; }
    int32_t GetNumNodes() const;
    // Writes node inIndex's point (a curve's end point, a rectangle's corner)
    // and returns its operator (1 for a rectangle's first corner, 3 for the
    // others); 0 with the point unchanged beyond the last node.
    unsigned char GetNode(int32_t inIndex, GPointBase<double>& outPoint) const;
    // The first record's first point; an empty outline leaves the point
    // unchanged.
    void GetStartPoint(GPointBase<double>& outPoint) const;
    // The current point after the last record (after a close: the start of
    // the current subpath); unchanged for an empty outline.
    void GetCurrentPoint(GPointBase<double>& outPoint) const;
    // The last record's end point: false for a line or curve, true for a move
    // or rectangle (its x, y) and for a close (then the outline's first
    // point). An empty outline answers false with the point unchanged.
    bool GetEndPoint(GPointBase<double>& outPoint) const;
    // The last record is a close or a rectangle.
    bool IsClosed() const;
    // One rectangle record, or a move, three lines and a close around a
    // rectangle (GOutlineSupport::GetRectangularWidth); the quad receives its
    // corners.
    bool IsSingleRect(GQuadPointBase<double>& outQuad) const;

    // Rebuilt to be traversed backwards (subpaths in reverse order, inner
    // closes dropped, a close at the end when the last record closed).
    void Reverse();
    // Drops closes at the end; a rectangle at the end becomes a move and
    // three lines.
    void Open();
    // Removes the listed nodes, keeping the path drawable.
    GOutline& RemoveNodes(const GTable<uint32_t>& inIndices);
    // Every stored point transformed; rectangles become a move, three lines
    // and a close. A first record that is neither a move nor a rectangle is
    // dropped.
    GOutline& Transform(const GMatrixBase<double>& inMatrix);
    // Gives back the spare room of the storage.
    void TrimMemoryUsage();

    // Exactly four points: (minX, minY), (maxX, minY), (maxX, maxY),
    // (minX, maxY).
    static void RectToPoints(const GRectBase<double>& inRect, GTable<GPointBase<double>>& outPoints);

private:
    // Room for inCount more bytes at the end (126 reserved for an empty
    // outline, then the reserve doubles), the length grown by inCount.
    unsigned char* GetAppendPtr(int32_t inCount);
    void AppendRecord(unsigned char inOperator, const double* inValues, int32_t inCount);
    // The offset and operator of the last record; false when empty.
    bool FindLastRecord(int32_t& outOffset, unsigned char& outOperator) const;

    GBuffer fData;
};

class GOutlineIterator {
public:
    explicit GOutlineIterator(const GOutline& inOutline);
    GOutlineIterator(const GOutlineIterator&) = default;
    GOutlineIterator& operator=(const GOutlineIterator&) = default;

    // Reads the next record: false at the end (the operator then reads 0).
    // A byte that is no operator is consumed alone and reads as operator 0;
    // a record cut short by the end of the bytes ends the walk.
    bool Next();

    unsigned char GetOperator() const { return fOperator; }
    const GPointBase<double>& GetPoint() const { return fPoints[0]; }
    void GetPoints(GPointBase<double>& outFirst, GPointBase<double>& outSecond) const;
    void GetPoints(GPointBase<double>& outFirst, GPointBase<double>& outSecond, GPointBase<double>& outThird) const;
    const GSizeBase<double>& GetSize() const { return fSize; }
    const GRectBase<double>& GetRect() const { return fRect; }

    // The end point of the current record (a curve's end, a move's or line's
    // point, a rectangle's origin).
    const GPointBase<double>& GetEndPoint() const;

private:
    const unsigned char* fPosition;
    const unsigned char* fEnd;
    unsigned char fOperator;
    GPointBase<double> fPoints[3];
    GSizeBase<double> fSize;
    GRectBase<double> fRect;
};

namespace GOutlineSupport {

// Whether the first four points form a rectangle (opposite sides equal under
// the current precision, the corner at p1 square within 0.001); outWidth
// receives its shorter side (0 when it fails or is degenerate). The table
// must hold at least four points.
bool GetRectangularWidth(const GTable<GPointBase<double>>& inPoints, double& outWidth);

}  // namespace GOutlineSupport
