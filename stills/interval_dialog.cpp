#include "stills/interval_dialog.h"

#include <algorithm>
#include <cstdint>

#include "resources/resource.h"

namespace {

// `value` moved by the arrow of `notification`: the up arrow reports -1 and the down arrow +1, so
// subtracting the change raises on up. The result stays within a signed 32-bit value, since a
// refused entry can leave any such value in the field.
int32_t Stepped(int32_t value, NMHDR* notification) {
    const int64_t moved = int64_t { value } - reinterpret_cast<NMUPDOWN*>(notification)->iDelta;
    return static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

} // namespace

BEGIN_MESSAGE_MAP(CIntervalDialog, CDialog)
ON_NOTIFY(UDN_DELTAPOS, IDC_SECONDS_SPIN, OnSecondsSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_MINUTES_SPIN, OnMinutesSpin)
ON_NOTIFY(UDN_DELTAPOS, IDC_HOURS_SPIN, OnHoursSpin)
END_MESSAGE_MAP()

CIntervalDialog::CIntervalDialog()
    : CDialog(IDD_SET_INTERVAL), m_minutes(0), m_seconds(0), m_hours(0) { }

void CIntervalDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
    DDX_Text(exchange, IDC_HOURS, m_hours);
    DDX_Text(exchange, IDC_MINUTES, m_minutes);
    DDV_MinMaxInt(exchange, m_minutes, 0, 60);
    DDX_Text(exchange, IDC_SECONDS, m_seconds);
    DDV_MinMaxInt(exchange, m_seconds, 0, 60);
    DDX_Text(exchange, IDC_HOURS, m_hours);
    DDV_MinMaxInt(exchange, m_hours, 0, kMaximumIntervalHours);
}

void CIntervalDialog::OnSecondsSpin(NMHDR* notification, LRESULT* result) {
    m_seconds = std::clamp(Stepped(m_seconds, notification), 0, 60);
    SetDlgItemInt(IDC_SECONDS, static_cast<UINT>(m_seconds), TRUE);
    *result = 0;
}

void CIntervalDialog::OnMinutesSpin(NMHDR* notification, LRESULT* result) {
    m_minutes = std::clamp(Stepped(m_minutes, notification), 0, 60);
    SetDlgItemInt(IDC_MINUTES, static_cast<UINT>(m_minutes), TRUE);
    *result = 0;
}

void CIntervalDialog::OnHoursSpin(NMHDR* notification, LRESULT* result) {
    m_hours = std::max(Stepped(m_hours, notification), 0);
    SetDlgItemInt(IDC_HOURS, static_cast<UINT>(m_hours), TRUE);
    *result = 0;
}

int32_t IntervalMilliseconds(int32_t hours, int32_t minutes, int32_t seconds) {
    // Wraps as 32-bit arithmetic does, without signed overflow.
    int64_t milliseconds
        = int64_t { hours } * 3600000 + int64_t { minutes } * 60000 + int64_t { seconds } * 1000;
    return static_cast<int32_t>(milliseconds);
}
