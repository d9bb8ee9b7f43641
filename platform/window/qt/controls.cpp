/*
 * Builds the Qt widget for each control of a dialog template and makes it act like the matching
 * Windows control. BuildControl creates a CWnd and lets BuildWidget pick a widget by the control's
 * kind. It places the widget in pixels converted from dialog units, sets focus and enabled state
 * from the style bits, and attaches a ControlWindow. User actions reach the dialog as WM_COMMAND,
 * WM_NOTIFY or WM_HSCROLL sent through its WindowImpl. The other way, ControlWindow answers text
 * calls and the list, combo, check box and track bar messages itself, with the widget's signals
 * blocked.
 */
#include "platform/window/qt/controls.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "platform/window/dialog.h"
#include "platform/window/qt/icons.h"
#include "platform/window/qt/shown_text.h"
#include "platform/window/qt/up_down.h"

namespace platform::window {

namespace {

// A static's text shows "&" as the mnemonic marker unless SS_NOPREFIX: the marker is dropped and
// "&&" stands for one "&".
QString StaticText(const char16_t* text, DWORD style) {
    QString raw = ShownText(text);
    if ((style & SS_NOPREFIX) != 0)
        return raw;
    QString shown;
    // Each "&" that has a following character is skipped and that character is kept: "&File" gives
    // "File" and "A&&B" gives "A&B". A lone "&" at the very end stays.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'&' && i + 1 < raw.size())
            ++i;
        shown += raw[i];
    }
    return shown;
}

// Notifications name their sender by the control's CWnd handle, which the dialog can compare with
// its controls' m_hWnd.
LPARAM HandleOf(CWnd* control) {
    return reinterpret_cast<LPARAM>(control->m_hWnd);
}

QWidget* BuildButton(
    const ControlTemplate& control, QWidget* client, WindowImpl* dialog, CWnd* window) {
    auto* button = new QPushButton(ShownText(control.text), client);
    // Without auto-default Qt would make whichever button has focus the default. Enter is handled
    // instead by DialogFrame, which calls PressEnter.
    button->setAutoDefault(false);
    button->setDefault(control.kind == ControlKind::DefPushButton);
    WORD id = static_cast<WORD>(control.id);
    // The id is narrowed to WORD because MAKEWPARAM packs it into the low word, with the code in
    // the high word. The button is the connection's context, so the slot goes away with it.
    // DialogWindow deletes its frame before clearing its controls, so `window` outlives the
    // widget.
    QObject::connect(button, &QPushButton::clicked, button, [dialog, window, id] {
        dialog->Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), HandleOf(window));
    });
    return button;
}

QWidget* BuildListBox(
    const ControlTemplate& control, QWidget* client, WindowImpl* dialog, CWnd* window) {
    auto* list = new QListWidget(client);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape((control.style & WS_BORDER) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(
        (control.style & WS_VSCROLL) != 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Without LBS_NOTIFY the list sends nothing, neither on selection changes nor on double
    // clicks.
    if ((control.style & LBS_NOTIFY) != 0) {
        WORD id = static_cast<WORD>(control.id);
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [dialog, window, id] {
            dialog->Send(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), HandleOf(window));
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [dialog, window, id] {
            dialog->Send(WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), HandleOf(window));
        });
    }
    return list;
}

QWidget* BuildUpDown(
    const ControlTemplate& control, QWidget* client, WindowImpl* dialog, CWnd* window) {
    // Shared so that every copy of the callback sees one position. It starts at 0 and only changes
    // by accepted deltas, kept within 0..100.
    auto position = std::make_shared<int>(0);
    int id = control.id;
    auto onDelta = [dialog, window, id, position](int delta) {
        // The header holds {hwndFrom, idFrom, code}, followed by the position before the change
        // and the requested delta. The struct lives on this lambda's stack, so its address is
        // valid only until Send returns.
        NMUPDOWN change { { window->m_hWnd, static_cast<UINT_PTR>(id), UDN_DELTAPOS }, *position,
            delta };
        LRESULT refused
            = dialog->Send(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&change));
        // A nonzero answer from the dialog refuses the change. When a change is accepted it is
        // clamped: from 100, a delta of +1 still leaves 100, although the notification reported
        // iPos 100 and iDelta 1.
        if (refused == 0)
            *position = std::clamp(*position + delta, 0, 100);
    };
    return new UpDownWidget(client, onDelta, (control.style & UDS_ARROWKEYS) != 0);
}

// A track bar tells each position the user gives it, while it is dragged too.
QWidget* BuildSlider(QWidget* client, WindowImpl* dialog, CWnd* window) {
    auto* slider = new QSlider(Qt::Horizontal, client);
    // With tracking on, valueChanged fires on every step while the thumb is dragged, not only when
    // it is released.
    slider->setTracking(true);
    QObject::connect(slider, &QSlider::valueChanged, slider, [dialog, window](int position) {
        // The position goes in the high word as a WORD, so it only survives for 0..65535. A
        // position of -1 would arrive as 0xFFFF.
        dialog->Send(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, static_cast<WORD>(position)),
            HandleOf(window));
    });
    return slider;
}

QWidget* BuildCheckBox(
    const ControlTemplate& control, QWidget* client, WindowImpl* dialog, CWnd* window) {
    auto* box = new QCheckBox(ShownText(control.text), client);
    WORD id = static_cast<WORD>(control.id);
    // clicked is emitted only by user activation or click(), not by setChecked, so BM_SETCHECK
    // raises no BN_CLICKED.
    QObject::connect(box, &QCheckBox::clicked, box, [dialog, window, id] {
        dialog->Send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), HandleOf(window));
    });
    return box;
}

QWidget* BuildComboBox(
    const ControlTemplate& control, QWidget* client, WindowImpl* dialog, CWnd* window) {
    auto* combo = new QComboBox(client);
    combo->setEditable(false);
    WORD id = static_cast<WORD>(control.id);
    // activated fires only on a choice made by the user, not on setCurrentIndex, so CB_SETCURSEL
    // sends no CBN_SELCHANGE.
    QObject::connect(combo, &QComboBox::activated, combo, [dialog, window, id] {
        dialog->Send(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), HandleOf(window));
    });
    return combo;
}

QWidget* BuildIcon(const ControlTemplate& control, QWidget* client) {
    auto* label = new QLabel(client);
    // If the resource gives no icon, the label stays empty. The 32×32 pixmap matches the size
    // BuildControl forces on icon controls.
    if (const QIcon* icon = IconOf(LoadIconResource(control.iconId)))
        label->setPixmap(icon->pixmap(32, 32));
    return label;
}

QWidget* BuildWidget(
    const ControlTemplate& control, QWidget* client, WindowImpl* dialog, CWnd* window) {
    // Each kind maps to one widget. A kind not listed falls through to the plain QWidget below,
    // which sends nothing and answers no messages.
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        return BuildButton(control, client, dialog, window);
    case ControlKind::Static: {
        auto* label = new QLabel(StaticText(control.text, control.style), client);
        // Plain text keeps strings that contain "<" from being read as rich text.
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::Edit: {
        // The edit's initial text is used as written, without ShownText, matching SetText.
        auto* edit = new QLineEdit(ToQString(control.text), client);
        edit->setFrame((control.style & WS_BORDER) != 0);
        return edit;
    }
    case ControlKind::ListBox:
        return BuildListBox(control, client, dialog, window);
    case ControlKind::UpDown:
        return BuildUpDown(control, client, dialog, window);
    case ControlKind::Icon:
        return BuildIcon(control, client);
    case ControlKind::Slider:
        return BuildSlider(client, dialog, window);
    case ControlKind::CheckBox:
        return BuildCheckBox(control, client, dialog, window);
    case ControlKind::ComboBox:
        return BuildComboBox(control, client, dialog, window);
    }
    return new QWidget(client);
}

// Static and icon controls never take focus, and an up-down control takes it only by click. Any
// other control enters the tab chain only with WS_TABSTOP.
Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& control) {
    if (control.kind == ControlKind::Static || control.kind == ControlKind::Icon)
        return Qt::NoFocus;
    if (control.kind == ControlKind::UpDown)
        return Qt::ClickFocus;
    return (control.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus;
}

} // namespace

ControlWindow::ControlWindow(CWnd* owner, QWidget* widget, ControlKind kind, int id)
    : WindowImpl(owner), widget_(widget), kind_(kind), id_(id) { }

// Only an edit, a label or a button takes the text; any other widget ignores it. If the widget is
// already deleted, the QPointer yields null, each cast fails and nothing happens.
void ControlWindow::SetText(const std::u16string& text) {
    // What the user types is never translated.
    if (auto* edit = qobject_cast<QLineEdit*>(widget_.data()))
        edit->setText(ToQString(text));
    else if (auto* label = qobject_cast<QLabel*>(widget_.data()))
        label->setText(ShownText(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget_.data()))
        button->setText(ShownText(text));
}

// Labels and buttons give back their shown text, not the text as written. Other widgets, or a
// deleted one, give an empty string.
std::u16string ControlWindow::Text() const {
    if (auto* edit = qobject_cast<QLineEdit*>(widget_.data()))
        return FromQString(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget_.data()))
        return FromQString(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data()))
        return FromQString(button->text());
    return {};
}

namespace {

std::optional<LRESULT> SliderMessage(QSlider* slider, UINT message, LPARAM lParam) {
    // lParam is truncated to int for every track bar message.
    int value = static_cast<int>(lParam);
    switch (message) {
    case TBM_GETPOS:
        return slider->value();
    case TBM_SETPOS: {
        // As a track bar's, a position set by the program is not told back as the user's.
        const QSignalBlocker quiet(slider);
        slider->setValue(value);
        return 0;
    }
    case TBM_SETRANGEMIN:
        slider->setMinimum(value);
        return 0;
    case TBM_SETRANGEMAX:
        slider->setMaximum(value);
        return 0;
    case TBM_SETLINESIZE: {
        int previous = slider->singleStep();
        // A line size of 0 or below becomes 1. The old size is returned, as the message expects.
        slider->setSingleStep(std::max(1, value));
        return previous;
    }
    default:
        return std::nullopt;
    }
}

std::optional<LRESULT> CheckBoxMessage(QCheckBox* box, UINT message, WPARAM wParam) {
    switch (message) {
    case BM_GETCHECK:
        return box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Only BST_CHECKED checks the box; any other value, BST_INDETERMINATE included, unchecks
        // it. BM_GETCHECK therefore never reports indeterminate.
        box->setChecked(static_cast<LRESULT>(wParam) == BST_CHECKED);
        return 0;
    default:
        return std::nullopt;
    }
}

// A list item shows its text translated and gives back the text as the program wrote it.
void AddListItem(QListWidget* list, LPCTSTR text) {
    // Constructing the item with the list as parent appends it at the end and gives the list
    // ownership. UserRole keeps the text as written so LB_GETTEXT can return it.
    auto* item = new QListWidgetItem(ShownText(text), list);
    item->setData(Qt::UserRole, ToQString(text));
}

std::u16string WrittenText(const QListWidgetItem* item) {
    return FromQString(item->data(Qt::UserRole).toString());
}

std::optional<LRESULT> ComboBoxMessage(
    QComboBox* combo, UINT message, WPARAM wParam, LPARAM lParam) {
    // The count is taken before any change, so CB_ADDSTRING returns the new item's index: with 3
    // items, the added one is 3. wParam goes through INT_PTR so that -1 stays -1.
    int count = combo->count();
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
    case CB_ADDSTRING:
        combo->addItem(ShownText(reinterpret_cast<LPCTSTR>(lParam)));
        return count;
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
    case CB_SETCURSEL:
        // An out-of-range index such as -1 clears the selection and returns CB_ERR.
        combo->setCurrentIndex(index >= 0 && index < count ? index : -1);
        return index >= 0 && index < count ? index : CB_ERR;
    default:
        return std::nullopt;
    }
}

} // namespace

// The widget's type decides which handler runs: slider, check box, combo box or list. Any other
// widget returns nullopt, so DefWindowProc answers 0.
std::optional<LRESULT> ControlWindow::DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Changes made by messages notify no one, as the controls' own messages do not.
    QSignalBlocker quiet(widget_.data());
    if (auto* slider = qobject_cast<QSlider*>(widget_.data()))
        return SliderMessage(slider, message, lParam);
    if (auto* box = qobject_cast<QCheckBox*>(widget_.data()))
        return CheckBoxMessage(box, message, wParam);
    if (auto* combo = qobject_cast<QComboBox*>(widget_.data()))
        return ComboBoxMessage(combo, message, wParam, lParam);
    auto* list = qobject_cast<QListWidget*>(widget_.data());
    if (list == nullptr)
        return std::nullopt;
    // Count and range are taken once, before the message changes the list.
    int count = list->count();
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    bool inRange = index >= 0 && index < count;
    switch (message) {
    case LB_ADDSTRING:
        AddListItem(list, reinterpret_cast<LPCTSTR>(lParam));
        // Sorting is off, so the new item is at the end and its index is the old count.
        return count;
    case LB_GETCOUNT:
        return count;
    case LB_DELETESTRING:
        if (!inRange)
            return LB_ERR;
        // takeItem hands the item back to the caller, so it must be deleted here. The result is
        // the number of items left.
        delete list->takeItem(index);
        return count - 1;
    case LB_GETCURSEL: {
        QList<QListWidgetItem*> selected = list->selectedItems();
        // Selection is single, so the first selected item is the only one.
        return selected.isEmpty() ? LB_ERR : list->row(selected.front());
    }
    case LB_SETCURSEL:
        // The selection is cleared first, so an out-of-range index such as -1 leaves nothing
        // selected before LB_ERR is returned.
        list->clearSelection();
        if (!inRange)
            return LB_ERR;
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        return index;
    // The written text is returned and its length is counted without the terminator: "abc" writes
    // a, b, c and 0 and returns 3. With a null buffer only the length is returned. A non-null
    // buffer must hold length + 1 characters.
    case LB_GETTEXT: {
        if (!inRange)
            return LB_ERR;
        std::u16string text = WrittenText(list->item(index));
        if (auto* buffer = reinterpret_cast<LPTSTR>(lParam)) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = 0;
        }
        return static_cast<LRESULT>(text.size());
    }
    default:
        return std::nullopt;
    }
}

Control BuildControl(const ControlTemplate& control, QWidget* client, WindowImpl* dialog,
    const DialogBaseUnits& units) {
    // The CWnd is made first because the notification lambdas capture its address. Moving the
    // unique_ptr into Control keeps that address stable.
    auto window = std::make_unique<CWnd>();
    QWidget* widget = BuildWidget(control, client, dialog, window.get());
    widget->setGeometry(DialogUnitsToPixelsX(control.x, units),
        DialogUnitsToPixelsY(control.y, units), DialogUnitsToPixelsX(control.cx, units),
        DialogUnitsToPixelsY(control.cy, units));
    if (control.kind == ControlKind::Icon)
        widget->resize(32, 32); // an icon control takes its icon's size
    widget->setFocusPolicy(FocusPolicyOf(control));
    widget->setEnabled((control.style & WS_DISABLED) == 0);
    // The CWnd takes ownership of the ControlWindow. The ControlWindow holds the widget only
    // through a QPointer, while the client widget parents it.
    window->AttachImpl(
        std::make_unique<ControlWindow>(window.get(), widget, control.kind, control.id));
    return { control.id, control.kind, std::move(window) };
}

} // namespace platform::window
