// Set Interval: hours, minutes and seconds between interval snapshots.
#pragma once

#include "platform/window/dialog.h"

// The longest interval that still fits a signed 32-bit count of milliseconds with 60 minutes and
// 60 seconds added.
constexpr int kMaximumIntervalHours = 595;

class CIntervalDialog : public CDialog {
public:
    CIntervalDialog();

    int32_t m_minutes;
    int32_t m_seconds;
    int32_t m_hours;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void OnSecondsSpin(NMHDR* notification, LRESULT* result);
    void OnMinutesSpin(NMHDR* notification, LRESULT* result);
    void OnHoursSpin(NMHDR* notification, LRESULT* result);

    DECLARE_MESSAGE_MAP()
};

// The interval in milliseconds, in signed 32-bit arithmetic.
int32_t IntervalMilliseconds(int32_t hours, int32_t minutes, int32_t seconds);
