// GQUIColorGridSupport: what the colour and opacity grids share. Each grid
// shows a colour of one to four channels (values 0 to 1) with a slider and
// an entry per channel; the controls of a channel are refreshed with their
// signals blocked, all but the one the change came from (update source
// 2 x channel for a slider, 2 x channel + 1 for an entry).
#pragma once

#include <QDoubleSpinBox>
#include <cstddef>
#include <functional>

#include "geometry/GMathLib.h"

class QGridLayout;
class QObject;
class QWidget;

namespace GQUIColorGridSupport {

// True when the entry's field is empty (cleared; the entry keeps its value).
bool IsEntryEmpty(const QDoubleSpinBox* inEntry);

template <std::size_t N>
bool AnyEntryEmpty(QDoubleSpinBox* const (&inEntries)[N])
{
    for (const QDoubleSpinBox* entry : inEntries)
        if (IsEntryEmpty(entry))
            return true;
    return false;
}

// True when the values are shown already: every field filled and every
// value equal to the shown one (within GMathLib's tolerance).
template <std::size_t N>
bool ShowsValues(const double (&inShown)[N], const double (&inValues)[N], QDoubleSpinBox* const (&inEntries)[N])
{
    if (AnyEntryEmpty(inEntries))
        return false;
    for (std::size_t i = 0; i < N; ++i)
        if (!GMathLib::AreEqual(inValues[i], inShown[i]))
            return false;
    return true;
}

template <class Slider, std::size_t N>
bool AnyDragging(Slider* const (&inSliders)[N])
{
    for (const Slider* slider : inSliders)
        if (slider->IsDragging())
            return true;
    return false;
}

// Refreshes the channel's slider (through inRefreshSlider) unless the
// source is the slider, and shows inEntryValue in the entry unless the
// source is the entry.
void RefreshChannel(int inSource, int inChannel, QObject* inSlider, const std::function<void()>& inRefreshSlider,
                    QDoubleSpinBox* inEntry, double inEntryValue);

// Puts a channel's name, slider, entry and unit (when not null) into the
// row's first four columns.
void AddRow(QGridLayout* ioLayout, int inRow, QWidget* inName, QWidget* inSlider, QWidget* inEntry,
            QWidget* inUnit);

}  // namespace GQUIColorGridSupport
