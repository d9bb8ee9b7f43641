/*
 * Implements integer dialog data exchange. DDX_Text writes an int into an edit control or parses
 * it back, and DDV_MinMaxInt checks a range. Both report a problem with a message box and
 * CDataExchange::Fail, which marks the exchange failed and focuses the control last exchanged.
 * Once the exchange has failed, later DDX and DDV calls do nothing, so only the first error is
 * shown.
 */
#include <optional>
#include <string>

#include "platform/window/app.h"
#include "platform/window/dialog.h"

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Blanks, an optional sign, decimal digits, blanks; nothing when the text is not such an integer
// or does not fit.
std::optional<int> ParseInteger(const std::u16string& text) {
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    size_t digitsStart = pos;
    long long value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos++] - u'0');
        // The magnitude may reach 2147483648 so that "-2147483648" parses to INT_MIN; the positive
        // limit is checked after the sign, so "2147483648" is refused.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    // An empty text, blanks alone or a sign alone has no digits and is refused.
    if (pos == digitsStart)
        return std::nullopt;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    // Anything left after trailing blanks, as in "12a" or "1 2", is refused.
    if (pos != text.size())
        return std::nullopt;
    value = negative ? -value : value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

std::u16string Decimal(int value) {
    std::u16string out;
    for (char c : std::to_string(value))
        out += static_cast<char16_t>(c);
    return out;
}

void Refuse(CDataExchange* exchange, const std::u16string& text) {
    HWND dialog = exchange->m_pDlgWnd != nullptr ? exchange->m_pDlgWnd->m_hWnd : nullptr;
    MessageBox(dialog, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
    exchange->Fail();
}

} // namespace

// Focus returns to lastControl, the id DDX_Text recorded; with no dialog or no recorded id, only
// the flag is set.
void CDataExchange::Fail() {
    failed_ = true;
    if (m_pDlgWnd == nullptr || lastControl == 0)
        return;
    if (CWnd* control = m_pDlgWnd->GetDlgItem(lastControl))
        control->SetFocus();
}

void DDX_Text(CDataExchange* exchange, int id, int& value) {
    if (exchange->failed() || exchange->m_pDlgWnd == nullptr)
        return;
    // Recorded before reading, so that a failure here, or in the DDV check that follows, focuses
    // this control.
    exchange->lastControl = id;
    if (!exchange->m_bSaveAndValidate) {
        exchange->m_pDlgWnd->SetDlgItemInt(id, static_cast<UINT>(value), TRUE);
        return;
    }
    std::optional<int> read = ParseInteger(exchange->m_pDlgWnd->GetDlgItemText(id).str());
    if (!read) {
        Refuse(exchange, u"Please enter an integer.");
        return;
    }
    value = *read;
}

// Writing never checks the range; only reading, and only while nothing has failed yet.
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minValue, int maxValue) {
    if (exchange->failed() || !exchange->m_bSaveAndValidate)
        return;
    if (value >= minValue && value <= maxValue)
        return;
    // Bounds 1 and 10 give "Please enter an integer between 1 and 10."
    std::u16string text = u"Please enter an integer between %1 and %2.";
    text.replace(text.find(u"%1"), 2, Decimal(minValue));
    text.replace(text.find(u"%2"), 2, Decimal(maxValue));
    Refuse(exchange, text);
}
