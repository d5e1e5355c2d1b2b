// GDUXClockProgressor: a small circular progress indicator that is also a
// framework progressor. The part done shows as a green sector growing
// clockwise from twelve o'clock; while running, a dotted gradient ring turns
// 15 degrees every 300 ms. Progress may be reported from any thread.
#pragma once

#include <QMutex>
#include <QWidget>

#include "core/GProgressor.h"

class GDUXClockProgressor : public QWidget, public GProgressor {
    Q_OBJECT
public:
    explicit GDUXClockProgressor(QWidget* inParent = nullptr);
    ~GDUXClockProgressor() override;

    QSize minimumSizeHint() const override;

    int GetAngle() const { return fAngle; }
    double GetFraction() const;
    bool IsRunning() const;

public slots:
    void Start();
    void End();
    void UpdateProgress();

protected:
    void paintEvent(QPaintEvent* inEvent) override;
    void ValueChangedSelf() override;

private:
    void ScheduleTick();

    int fAngle;
    bool fRunning;
    mutable QMutex fLock;  // guards fRunning and fFraction
    double fFraction;
};
