/*
 * Keeps a path as one flat byte buffer of records, each an operator byte followed by its
 * coordinates as raw doubles, and builds, queries and edits that buffer. Appending goes through
 * AppendRecord, which gets its room from GetAppendPtr. Most reading goes through GOutlineIterator,
 * which walks raw pointers into the buffer, so an outline must not be changed while an iterator on
 * it is still in use. Reverse, RemoveNodes and Transform therefore gather the records or build a
 * second outline first, and replace the old bytes only afterwards. Bytes that are no operator are
 * stepped over one by one, and a record cut short ends the reading.
 */
#include "geometry/GOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const int32_t cInitialReserve = 126;

// Doubles are stored little-endian (the machine order here and on the
// target) at unaligned offsets.
void WriteDouble(unsigned char* outBytes, double inValue)
{
    std::memcpy(outBytes, &inValue, sizeof inValue);
}

double ReadDouble(const unsigned char* inBytes)
{
    double value;
    // The operator byte puts the values at addresses that need not be aligned for a double, so
    // they are copied bytewise instead of read through a cast pointer.
    std::memcpy(&value, inBytes, sizeof value);
    return value;
}

// The number of coordinates after an operator byte.
int32_t CoordinateCount(unsigned char inOperator)
{
    // Counts doubles, not points: a rectangle has x, y, width and height, and the V and Y curves
    // store two points because their other control point is implied. The default covers cClose,
    // which has no coordinates.
    switch (inOperator) {
    case GOutline::cMoveTo:
    case GOutline::cLineTo:
        return 2;
    case GOutline::cRect:
    case GOutline::cVCurveTo:
    case GOutline::cYCurveTo:
        return 4;
    case GOutline::cCurveTo:
        return 6;
    default:
        return 0;
    }
}

bool IsOperator(unsigned char inByte)
{
    // The range test works only while the operator codes lie between cMoveTo and cClose with no
    // other value among them. A new operator also needs its entry in CoordinateCount, or its
    // record would be taken as one byte long.
    return inByte >= GOutline::cMoveTo && inByte <= GOutline::cClose;
}

}  // namespace

// ---- GOutline: appending -------------------------------------------------------

int32_t GOutline::GetRecordLength(unsigned char inOperator)
{
    // Gives 17 bytes for a move or line, 33 for a rectangle, V or Y curve, 49 for a full curve and
    // 1 for a close. A result of 0 marks a byte that starts no record.
    return IsOperator(inOperator) ? 1 + 8 * CoordinateCount(inOperator) : 0;
}

// Extends the outline by inCount bytes and returns where they start. The length already includes
// them, so the caller must fill them all, and the pointer must not be kept across another append,
// which may reallocate.
unsigned char* GOutline::GetAppendPtr(int32_t inCount)
{
    const int32_t length = fData.GetLength();
    if (length == 0) {
        fData.Allocate(cInitialReserve);
    } else {
        // Doubling keeps the number of reallocations low over many small appends. With 126 bytes
        // reserved and 119 used, a 17-byte line needs 136, so max(252, 136) = 252 is requested.
        const int32_t reserved = fData.GetAllocatedLength();
        if (reserved < length + inCount)
            fData.Allocate(std::max(2 * reserved, length + inCount));
    }
    fData.SetLength(length + inCount);
    return fData.GetWritePtr() + length;
}

// inValues may be null when inCount is 0, as Close passes it, because the loop then does not run.
// inCount has to agree with CoordinateCount for the operator, since readers derive the record
// length from the operator alone.
void GOutline::AppendRecord(unsigned char inOperator, const double* inValues, int32_t inCount)
{
    unsigned char* bytes = GetAppendPtr(1 + 8 * inCount);
    bytes[0] = inOperator;
    for (int32_t i = 0; i < inCount; ++i)
        WriteDouble(bytes + 1 + 8 * i, inValues[i]);
}

void GOutline::AppendMoveTo(const GPointBase<double>& inPoint)
{
    const double values[2] = {inPoint.GetX(), inPoint.GetY()};
    AppendRecord(cMoveTo, values, 2);
}

void GOutline::AppendLineTo(const GPointBase<double>& inPoint)
{
    const double values[2] = {inPoint.GetX(), inPoint.GetY()};
    AppendRecord(cLineTo, values, 2);
}

void GOutline::AppendBezier(const GPointBase<double>& inControl1, const GPointBase<double>& inControl2,
                            const GPointBase<double>& inEnd)
{
    const double values[6] = {inControl1.GetX(), inControl1.GetY(), inControl2.GetX(),
                              inControl2.GetY(), inEnd.GetX(),      inEnd.GetY()};
    AppendRecord(cCurveTo, values, 6);
}

// The first control point is not stored, because in a V curve it coincides with the current point.
// AppendYBezier leaves out the second one, which coincides with the end point.
void GOutline::AppendVBezier(const GPointBase<double>& inControl2, const GPointBase<double>& inEnd)
{
    const double values[4] = {inControl2.GetX(), inControl2.GetY(), inEnd.GetX(), inEnd.GetY()};
    AppendRecord(cVCurveTo, values, 4);
}

void GOutline::AppendYBezier(const GPointBase<double>& inControl1, const GPointBase<double>& inEnd)
{
    const double values[4] = {inControl1.GetX(), inControl1.GetY(), inEnd.GetX(), inEnd.GetY()};
    AppendRecord(cYCurveTo, values, 4);
}

void GOutline::AppendRect(const GPointBase<double>& inOrigin, const GSizeBase<double>& inSize)
{
    const double values[4] = {inOrigin.GetX(), inOrigin.GetY(), inSize.GetWidth(), inSize.GetHeight()};
    AppendRecord(cRect, values, 4);
}

void GOutline::AppendRect(const GRectBase<double>& inRect)
{
    // The record holds origin and size, not two corners: a rectangle from (10, 20) to (40, 60) is
    // stored as 10, 20, 30, 40.
    double width = inRect.GetMaxX() - inRect.GetMinX();
    double height = inRect.GetMaxY() - inRect.GetMinY();
    // An infinite rectangle gets an infinite width and height, whatever the two differences came
    // to.
    if (inRect.IsInfinite())
        width = height = std::numeric_limits<double>::infinity();
    AppendRect(GPointBase<double>(inRect.GetMinX(), inRect.GetMinY()), GSizeBase<double>(width, height));
}

void GOutline::Close()
{
    AppendRecord(cClose, nullptr, 0);
}

void GOutline::AppendOutline(const GOutline& inOther)
{
    const GBuffer bytes(inOther.fData);  // the other outline may be this one
    if (bytes.IsEmpty())
        return;
    // Records hold no offsets, so outlines can be joined by copying bytes. Source and length come
    // from the copy, because GetAppendPtr changes fData before memcpy reads; that matters when an
    // outline is appended to itself.
    std::memcpy(GetAppendPtr(bytes.GetLength()), bytes.GetPtr(), static_cast<size_t>(bytes.GetLength()));
}

void GOutline::SetMoveTo(const GPointBase<double>& inPoint)
{
    fData.SetLength(0);
    AppendMoveTo(inPoint);
}

void GOutline::SetRect(const GPointBase<double>& inOrigin, const GSizeBase<double>& inSize)
{
    fData.SetLength(0);
    AppendRect(inOrigin, inSize);
}

void GOutline::SetRect(const GRectBase<double>& inRect)
{
    fData.SetLength(0);
    AppendRect(inRect);
}

// The corners run around the rectangle from the minimum corner, along x first. GetNode, Reverse,
// Open, RemoveNodes and Transform depend on this order, and the node numbers of a rectangle follow
// it.
void GOutline::RectToPoints(const GRectBase<double>& inRect, GTable<GPointBase<double>>& outPoints)
{
    outPoints.SetCount(4);
    outPoints[0] = GPointBase<double>(inRect.GetMinX(), inRect.GetMinY());
    outPoints[1] = GPointBase<double>(inRect.GetMaxX(), inRect.GetMinY());
    outPoints[2] = GPointBase<double>(inRect.GetMaxX(), inRect.GetMaxY());
    outPoints[3] = GPointBase<double>(inRect.GetMinX(), inRect.GetMaxY());
}

// ---- GOutline: reading -----------------------------------------------------------

int32_t GOutline::GetNumNodes() const
{
    // A rectangle counts as four nodes, a close as none, and every other record as one, curves
    // included. Move, curve, close, rectangle make 1 + 1 + 0 + 4 = 6 nodes. GetNode and
    // RemoveNodes number nodes the same way, so the three must change together.
    int32_t count = 0;
    GOutlineIterator it(*this);
    while (it.Next()) {
        const unsigned char op = it.GetOperator();
        if (op == cRect)
            count += 4;
        else if (op != cClose && op != cNone)
            ++count;
    }
    return count;
}

unsigned char GOutline::GetNode(int32_t inIndex, GPointBase<double>& outPoint) const
{
    int32_t node = 0;
    GOutlineIterator it(*this);
    while (it.Next()) {
        const unsigned char op = it.GetOperator();
        if (op == cRect) {
            if (inIndex >= node && inIndex < node + 4) {
                GTable<GPointBase<double>> corners;
                RectToPoints(it.GetRect(), corners);
                outPoint = corners[inIndex - node];
                // A rectangle corner is reported as if the rectangle had been drawn with a move
                // and lines. For an index outside the outline, negative ones included, the method
                // returns cNone and leaves outPoint alone.
                return inIndex == node ? cMoveTo : cLineTo;
            }
            node += 4;
        } else if (op != cClose && op != cNone) {
            if (node == inIndex) {
                outPoint = it.GetEndPoint();
                return op;
            }
            ++node;
        }
    }
    return cNone;
}

void GOutline::GetStartPoint(GPointBase<double>& outPoint) const
{
    // The first 16 bytes after the first operator, when the first record
    // has them (an empty outline has no start point).
    if (fData.GetLength() < 17 || CoordinateCount(fData[0]) < 2)
        return;
    // Offsets 1 and 9 are the x and y of the first stored point, which for a rectangle is its
    // origin. When the check above fails, outPoint keeps the caller's value.
    const unsigned char* bytes = fData.GetPtr();
    outPoint.Set(ReadDouble(bytes + 1), ReadDouble(bytes + 9));
}

void GOutline::GetCurrentPoint(GPointBase<double>& outPoint) const
{
    // A close moves the current point back to where its subpath began, so that start is remembered
    // at each move or rectangle. Move (0, 0), line (5, 0), close ends at (0, 0). With no records
    // outPoint stays unchanged.
    GPointBase<double> subpathStart;
    GOutlineIterator it(*this);
    while (it.Next()) {
        switch (it.GetOperator()) {
        case cMoveTo:
        case cRect:
            subpathStart = it.GetPoint();
            outPoint = subpathStart;
            break;
        case cClose:
            outPoint = subpathStart;
            break;
        case cNone:
            break;
        default:
            outPoint = it.GetEndPoint();
            break;
        }
    }
}

bool GOutline::GetEndPoint(GPointBase<double>& outPoint) const
{
    int32_t offset;
    unsigned char op;
    if (!FindLastRecord(offset, op))
        return false;
    // After a final close the answer is the first record's point. Otherwise the loop below keeps
    // the last record's end point, and the result is true only if that record is a move or a
    // rectangle. This differs from IsClosed, which is false for a trailing move.
    if (op == cClose) {
        GetStartPoint(outPoint);
        return true;
    }
    GOutlineIterator it(*this);
    GPointBase<double> end;
    bool closed = false;
    while (it.Next()) {
        if (it.GetOperator() == cNone)
            continue;
        end = it.GetEndPoint();
        closed = it.GetOperator() == cMoveTo || it.GetOperator() == cRect;
    }
    outPoint = end;
    return closed;
}

bool GOutline::IsClosed() const
{
    int32_t offset;
    unsigned char op;
    return FindLastRecord(offset, op) && (op == cClose || op == cRect);
}

// Records can only be found from the front, because nothing in the buffer tells where the previous
// one began. The outputs are set only when the result is true.
bool GOutline::FindLastRecord(int32_t& outOffset, unsigned char& outOperator) const
{
    const int32_t length = fData.GetLength();
    int32_t offset = 0;
    bool found = false;
    while (offset < length) {
        const unsigned char op = fData[offset];
        // GetRecordLength is 0 for a byte that is no operator; counting it as 1 keeps the scan
        // moving, in step with GOutlineIterator::Next.
        const int32_t recordLength = IsOperator(op) ? GetRecordLength(op) : 1;
        if (offset + recordLength > length)
            break;
        if (IsOperator(op)) {
            outOffset = offset;
            outOperator = op;
            found = true;
        }
        offset += recordLength;
    }
    return found;
}

bool GOutline::IsSingleRect(GQuadPointBase<double>& outQuad) const
{
    GOutlineIterator it(*this);
    if (!it.Next())
        return false;
    if (it.GetOperator() == cRect) {
        const GRectBase<double>& r = it.GetRect();
        outQuad.Set(GPointBase<double>(r.GetMinX(), r.GetMinY()), GPointBase<double>(r.GetMaxX(), r.GetMinY()),
                    GPointBase<double>(r.GetMaxX(), r.GetMaxY()), GPointBase<double>(r.GetMinX(), r.GetMaxY()));
        // The quad is already filled here, even if another record follows and the result is false,
        // so callers must look at the result first.
        return !it.Next();
    }
    if (it.GetOperator() != cMoveTo)
        return false;
    GTable<GPointBase<double>> points;
    points.Append(it.GetPoint());
    // The loop stops on the first step that is not a line, and the iterator's operator then tells
    // why: cClose for a candidate, cNone at the end of the data.
    while (it.Next() && it.GetOperator() == cLineTo) {
        if (points.GetCount() == 4)
            return false;  // a fourth line
        points.Append(it.GetPoint());
    }
    // One move and three lines give the four points; the fourth side must come from the close. The
    // call to Next stands last because it replaces the operator tested just before it, and it has
    // to find nothing more.
    if (points.GetCount() != 4 || it.GetOperator() != cClose || it.Next())
        return false;
    double width;
    if (!GOutlineSupport::GetRectangularWidth(points, width))
        return false;
    outQuad.Set(points[0], points[1], points[2], points[3]);
    return true;
}

bool GOutlineSupport::GetRectangularWidth(const GTable<GPointBase<double>>& inPoints, double& outWidth)
{
    outWidth = 0.0;
    if (inPoints.GetCount() < 4)
        return false;
    const GPointBase<double>& p0 = inPoints[0];
    const GPointBase<double>& p1 = inPoints[1];
    const GPointBase<double>& p2 = inPoints[2];
    const GPointBase<double>& p3 = inPoints[3];
    const double s01 = std::hypot(p1.GetX() - p0.GetX(), p1.GetY() - p0.GetY());
    const double s12 = std::hypot(p2.GetX() - p1.GetX(), p2.GetY() - p1.GetY());
    const double s23 = std::hypot(p3.GetX() - p2.GetX(), p3.GetY() - p2.GetY());
    const double s30 = std::hypot(p0.GetX() - p3.GetX(), p0.GetY() - p3.GetY());
    // Opposite sides are compared first, then the angle at p1. For (0, 0), (4, 0), (4, 3), (0, 3)
    // the sides are 4, 3, 4, 3, the cosine is 0 and the width is the shorter side, 3.
    if (!GMathLib::AreEqual(s01, s23) || !GMathLib::AreEqual(s12, s30))
        return false;
    // A side of length zero has no direction, and the cosine would divide by zero. Such a shape
    // still counts as rectangular, with width 0.
    if (s12 * s01 == 0.0)
        return true;
    const double cosine = ((p1.GetX() - p0.GetX()) * (p2.GetX() - p1.GetX()) + (p1.GetY() - p0.GetY()) * (p2.GetY() - p1.GetY()))
                          / (s12 * s01);
    if (!GMathLib::AreEqual(cosine, 0.0, 0.001, GLocalPrecisionSetter::GetPrecisionType()))
        return false;
    outWidth = std::min(std::max(s01, s23), std::max(s12, s30));
    return true;
}

// ---- GOutline: changes -------------------------------------------------------------

namespace {

// One record of the outline being reversed: its operator and points.
struct ReverseSegment {
    unsigned char fOperator;
    GPointBase<double> fPoints[3];

    // The end point's slot depends on the operator: index 2 for a full curve, 1 for V and Y, 0 for
    // the rest. GOutlineIterator::GetEndPoint uses the same layout.
    const GPointBase<double>& GetEnd() const
    {
        return fOperator == GOutline::cCurveTo ? fPoints[2]
               : (fOperator == GOutline::cVCurveTo || fOperator == GOutline::cYCurveTo) ? fPoints[1]
                                                                                        : fPoints[0];
    }
};

}  // namespace

void GOutline::Reverse()
{
    GTable<ReverseSegment> segments;
    bool closed = false;
    {
        GOutlineIterator it(*this);
        while (it.Next()) {
            const unsigned char op = it.GetOperator();
            if (op == cNone)
                continue;
            // Each record overwrites the flag, so the last one decides whether a close is written
            // at the end.
            closed = op == cRect || op == cClose;
            if (op == cClose)
                continue;
            if (op == cRect) {
                GTable<GPointBase<double>> corners;
                RectToPoints(it.GetRect(), corners);
                // Five segments, not four: the last returns to corner 0, so the side implied by
                // the rectangle becomes a real line. Reversed, the corners come out as 0, 3, 2, 1,
                // 0.
                for (int32_t i = 0; i < 5; ++i) {
                    ReverseSegment segment = {i == 0 ? cMoveTo : cLineTo, {corners[i % 4]}};
                    segments.Append(segment);
                }
                continue;
            }
            ReverseSegment segment = {op, {}};
            it.GetPoints(segment.fPoints[0], segment.fPoints[1], segment.fPoints[2]);
            segments.Append(segment);
        }
    }
    // The buffer may be emptied only now that every record has been copied into segments and the
    // iterator is gone.
    fData.SetLength(0);
    const int32_t count = segments.GetCount();
    if (count > 0) {
        AppendMoveTo(segments[count - 1].GetEnd());
        // Segment i ran from the end of segment i - 1 to its own end, so its reverse keeps the
        // operator and ends at the former. Move A, line B, curve (c1, c2, D) becomes move D, curve
        // (c2, c1, B), line A. Segment 0 supplies only a point.
        for (int32_t i = count - 1; i >= 1; --i) {
            const ReverseSegment& segment = segments[i];
            const GPointBase<double>& end = segments[i - 1].GetEnd();
            switch (segment.fOperator) {
            case cMoveTo:
                AppendMoveTo(end);
                break;
            case cLineTo:
                AppendLineTo(end);
                break;
            case cCurveTo:
                AppendBezier(segment.fPoints[1], segment.fPoints[0], end);
                break;
            // The control point a V curve leaves out lies at its start. Reversed, that start is
            // the end, which is the point a Y curve leaves out, so the two kinds change places.
            case cVCurveTo:
                AppendYBezier(segment.fPoints[0], end);
                break;
            case cYCurveTo:
                AppendVBezier(segment.fPoints[0], end);
                break;
            default:
                break;
            }
        }
    }
    if (closed)
        Close();
}

void GOutline::Open()
{
    // The smallest record that carries a point takes 17 bytes, so a shorter outline has nothing to
    // open.
    if (fData.GetLength() <= 16)
        return;
    int32_t offset;
    unsigned char op;
    // Trailing closes are cut off one after another. A rectangle that then stands last is replaced
    // by a move and three lines, without the side back to the start. Any other record ends the
    // loop, and earlier subpaths are left as they are.
    while (FindLastRecord(offset, op)) {
        if (op == cClose) {
            fData.SetLength(offset);
            continue;
        }
        if (op == cRect) {
            // The rectangle of the last record.
            const unsigned char* bytes = fData.GetPtr() + offset;
            const double x = ReadDouble(bytes + 1), y = ReadDouble(bytes + 9);
            const GRectBase<double> rect(x, y, x + ReadDouble(bytes + 17), y + ReadDouble(bytes + 25));
            // The four values must be read before this cut, because the record is then overwritten
            // by the appended lines.
            fData.SetLength(offset);
            GTable<GPointBase<double>> corners;
            RectToPoints(rect, corners);
            AppendMoveTo(corners[0]);
            AppendLineTo(corners[1]);
            AppendLineTo(corners[2]);
            AppendLineTo(corners[3]);
        }
        break;
    }
}

GOutline& GOutline::RemoveNodes(const GTable<uint32_t>& inIndices)
{
    const uint32_t nodeCount = static_cast<uint32_t>(GetNumNodes());
    GTable<uint32_t> listed;
    for (int32_t i = 0; i < inIndices.GetCount(); ++i)
        listed.AddUnique(inIndices[i]);
    std::sort(listed.GetData(), listed.GetData() + listed.GetCount());
    int32_t listedBelowCount = 0;
    for (int32_t i = 0; i < listed.GetCount(); ++i)
        if (listed[i] < nodeCount)
            ++listedBelowCount;
    // The node count ends the list so that isListed can advance without a bounds check: each node
    // asked about is smaller. With 5 nodes and indices 3, 1, 3 the list becomes 1, 3, 5.
    if (listed.Find(nodeCount) < 0)
        listed.Append(nodeCount);  // the terminating value
    if (static_cast<uint32_t>(listedBelowCount) == nodeCount) {
        fData.SetLength(0);
        return *this;
    }

    int32_t cursor = 0;
    // The cursor only moves forward, so nodes must be asked about in ascending order. This
    // replaces a search of the list for each node.
    auto isListed = [&listed, &cursor](uint32_t inNode) {
        while (listed[cursor] < inNode)
            ++cursor;
        return listed[cursor] == inNode;
    };

    GOutline result;
    result.fData.Allocate(2 * fData.GetLength());
    uint32_t node = 0;
    // Set while the starting node of a subpath has been removed and no later node has taken its
    // place.
    bool pendingMove = false;
    GOutlineIterator it(*this);
    while (it.Next()) {
        const unsigned char op = it.GetOperator();
        switch (op) {
        case cMoveTo:
            if (isListed(node++)) {
                pendingMove = true;
            } else {
                result.AppendMoveTo(it.GetPoint());
                pendingMove = false;
            }
            break;
        case cLineTo:
        case cCurveTo:
        case cVCurveTo:
        case cYCurveTo:
            if (isListed(node++))
                break;
            // The first surviving node becomes the new start, and a curve is reduced to its end
            // point because its beginning is gone. Removing A from move A, line B, line C leaves
            // move B, line C.
            if (pendingMove) {
                result.AppendMoveTo(it.GetEndPoint());
                pendingMove = false;
            } else if (op == cLineTo) {
                result.AppendLineTo(it.GetPoint());
            } else if (op == cCurveTo) {
                GPointBase<double> control1, control2, end;
                it.GetPoints(control1, control2, end);
                result.AppendBezier(control1, control2, end);
            } else if (op == cVCurveTo) {
                result.AppendVBezier(it.GetPoint(), it.GetEndPoint());
            } else {
                result.AppendYBezier(it.GetPoint(), it.GetEndPoint());
            }
            break;
        case cRect: {
            bool listedCorner[4];
            bool anyListed = false;
            // All four corners are looked up before anything is written, since one removed corner
            // is enough to turn the rectangle into a polygon.
            for (int32_t i = 0; i < 4; ++i) {
                listedCorner[i] = isListed(node + i);
                anyListed = anyListed || listedCorner[i];
            }
            node += 4;
            if (!anyListed) {
                result.AppendRect(it.GetRect());
                break;
            }
            GTable<GPointBase<double>> corners;
            RectToPoints(it.GetRect(), corners);
            // With corner 0 removed this writes a move to corner 1, lines to 2 and 3, and a close.
            // If all four are removed, pendingMove is still set after the loop and no close is
            // written.
            for (int32_t i = 0; i < 4; ++i) {
                if (listedCorner[i]) {
                    if (i == 0)
                        pendingMove = true;
                } else if (i == 0 || pendingMove) {
                    result.AppendMoveTo(corners[i]);
                    pendingMove = false;
                } else {
                    result.AppendLineTo(corners[i]);
                }
            }
            if (pendingMove)
                pendingMove = false;
            else
                result.Close();
            break;
        }
        case cClose:
            // A move still pending here means that no node of this subpath survived, so its close
            // is dropped as well.
            if (pendingMove)
                pendingMove = false;
            else
                result.Close();
            break;
        default:
            break;
        }
    }
    fData = GBuffer(result.fData.GetPtr(), result.fData.GetLength());
    return *this;
}

GOutline& GOutline::Transform(const GMatrixBase<double>& inMatrix)
{
    GOutline result;
    result.fData.Allocate(3 * fData.GetAllocatedLength());
    bool first = true;
    GOutlineIterator it(*this);
    while (it.Next()) {
        const unsigned char op = it.GetOperator();
        if (op == cNone)
            continue;
        // Only the very first record is tested: unless it is a move or a rectangle it is left out,
        // since it would have no starting point. Stray bytes do not count as the first record.
        const bool isFirst = first;
        first = false;
        if (isFirst && op != cMoveTo && op != cRect)
            continue;
        GPointBase<double> p0, p1, p2;
        // All three points are fetched and transformed whatever the operator. Those the record
        // does not use may be left over from an earlier one, and the switch does not write them.
        it.GetPoints(p0, p1, p2);
        p0.Transform(inMatrix);
        p1.Transform(inMatrix);
        p2.Transform(inMatrix);
        switch (op) {
        case cMoveTo:
            result.AppendMoveTo(p0);
            break;
        case cLineTo:
            result.AppendLineTo(p0);
            break;
        case cCurveTo:
            result.AppendBezier(p0, p1, p2);
            break;
        case cVCurveTo:
            result.AppendVBezier(p0, p1);
            break;
        case cYCurveTo:
            result.AppendYBezier(p0, p1);
            break;
        case cClose:
            result.Close();
            break;
        // A rotated or sheared rectangle no longer fits an origin and a size, so it becomes a
        // closed polygon under every matrix, the identity included. Its 33 bytes grow to 4 * 17 +
        // 1 = 69.
        case cRect: {
            GTable<GPointBase<double>> corners;
            RectToPoints(it.GetRect(), corners);
            for (int32_t i = 0; i < 4; ++i)
                corners[i].Transform(inMatrix);
            result.AppendMoveTo(corners[0]);
            result.AppendLineTo(corners[1]);
            result.AppendLineTo(corners[2]);
            result.AppendLineTo(corners[3]);
            result.Close();
            break;
        }
        default:
            break;
        }
    }
    // The exchange has to wait until the loop is done, because the iterator reads from the old
    // buffer.
    fData.Swap(result.fData);
    return *this;
}

// Rebuilds the buffer from the used bytes alone, dropping the reserve left by the doubling in
// GetAppendPtr. It suits an outline that is complete; pointers and iterators into the old buffer
// must not be used afterwards.
void GOutline::TrimMemoryUsage()
{
    if (fData.GetAllocatedLength() != fData.GetLength())
        fData = GBuffer(fData.GetPtr(), fData.GetLength());
}

// ---- GOutlineIterator ------------------------------------------------------------------

GOutlineIterator::GOutlineIterator(const GOutline& inOutline)
    : fPosition(inOutline.GetData().GetPtr()),
      fEnd(inOutline.GetData().GetPtr() + inOutline.GetData().GetLength()),
      fOperator(GOutline::cNone)
{
}

// Returns false at the end of the data. True does not promise a record: a byte that is no operator
// also gives true, with cNone as the operator, so callers have to handle that value.
bool GOutlineIterator::Next()
{
    if (fPosition >= fEnd) {
        fOperator = GOutline::cNone;
        return false;
    }
    const unsigned char op = *fPosition;
    if (!IsOperator(op)) {
        ++fPosition;
        fOperator = GOutline::cNone;
        return true;
    }
    const int32_t length = GOutline::GetRecordLength(op);
    // The remaining bytes are compared with the whole record before any value is read. With 10
    // bytes left, a line needing 17 ends the iteration.
    if (fEnd - fPosition < length) {
        // A record cut short: nothing more can be read.
        fPosition = fEnd;
        fOperator = GOutline::cNone;
        return false;
    }
    fOperator = op;
    const unsigned char* values = fPosition + 1;
    fPosition += length;
    // Only the slots the operator uses are written; the others keep values from earlier records.
    // Callers must pick points by operator.
    switch (op) {
    case GOutline::cMoveTo:
    case GOutline::cLineTo:
        fPoints[0].Set(ReadDouble(values), ReadDouble(values + 8));
        break;
    // The origin also goes into fPoints[0], so GetPoint and GetEndPoint work on a rectangle, while
    // fRect holds the corners computed from origin and size.
    case GOutline::cRect: {
        const double x = ReadDouble(values), y = ReadDouble(values + 8);
        const double width = ReadDouble(values + 16), height = ReadDouble(values + 24);
        fPoints[0].Set(x, y);
        fSize.Set(width, height);
        fRect.Set(x, y, x + width, y + height);
        break;
    }
    case GOutline::cCurveTo:
        // Each point takes 16 bytes, x first, so the third one is read at offsets 32 and 40.
        for (int32_t i = 0; i < 3; ++i)
            fPoints[i].Set(ReadDouble(values + 16 * i), ReadDouble(values + 16 * i + 8));
        break;
    case GOutline::cVCurveTo:
    case GOutline::cYCurveTo:
        for (int32_t i = 0; i < 2; ++i)
            fPoints[i].Set(ReadDouble(values + 16 * i), ReadDouble(values + 16 * i + 8));
        break;
    default:
        break;
    }
    return true;
}

void GOutlineIterator::GetPoints(GPointBase<double>& outFirst, GPointBase<double>& outSecond) const
{
    outFirst = fPoints[0];
    outSecond = fPoints[1];
}

void GOutlineIterator::GetPoints(GPointBase<double>& outFirst, GPointBase<double>& outSecond,
                                 GPointBase<double>& outThird) const
{
    outFirst = fPoints[0];
    outSecond = fPoints[1];
    outThird = fPoints[2];
}

// After a close, slot 0 still holds a point of an earlier record, so the result says nothing about
// the close itself. GetCurrentPoint therefore treats cClose separately.
const GPointBase<double>& GOutlineIterator::GetEndPoint() const
{
    switch (fOperator) {
    case GOutline::cCurveTo:
        return fPoints[2];
    case GOutline::cVCurveTo:
    case GOutline::cYCurveTo:
        return fPoints[1];
    default:
        return fPoints[0];
    }
}
