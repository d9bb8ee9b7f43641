/*
 * Turns menu templates into the toolkit's actions and sends choices back to the window as
 * messages. Each action carries its command id in a dynamic property. When an action is triggered,
 * `message_` is sent to the window with that id. `Find` and `Items` walk the action tree through
 * every sub-menu. `SystemMenu` builds a `MenuImpl` over its own popup that sends WM_SYSCOMMAND.
 * `Revert` rebuilds it from the window's styles, and `UpdateStates` runs again each time the popup
 * is about to show.
 */
#include "platform/window/qt/menu_impl.h"

#include <QKeySequence>
#include <QWidget>

#include "platform/window/qt/shown_text.h"
#include "platform/window/qt/window_impl.h"

namespace platform::window {

namespace {

constexpr const char* CommandProperty = "camlarkCommand";

UINT CommandOf(const QAction* action) {
    // An action without the property, such as a separator or a sub-menu's own action, reads as 0.
    return action->property(CommandProperty).toUInt();
}

// A "File" sub-menu holding "Open" with command 100 gives ("File", 0) and then ("File/Open", 100);
// nested names take the prefix recursively.
void Collect(const QWidget* parent, const std::u16string& prefix, bool withSeparators,
    std::vector<std::pair<std::u16string, UINT>>& out) {
    for (const QAction* action : parent->actions()) {
        std::u16string text = prefix + FromQString(action->text());
        if (action->menu() != nullptr) {
            out.emplace_back(text, 0);
            Collect(action->menu(), text + u"/", withSeparators, out);
        } else if (!action->isSeparator()) {
            out.emplace_back(text, CommandOf(action));
        } else if (withSeparators) {
            out.emplace_back(u"", 0);
        }
    }
}

// Depth first, so with a command id used twice, the earlier item wins.
QAction* FindIn(const QWidget* parent, UINT id) {
    for (QAction* action : parent->actions()) {
        if (action->menu() != nullptr) {
            if (QAction* found = FindIn(action->menu(), id))
                return found;
        } else if (!action->isSeparator() && CommandOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

MenuImpl::MenuImpl(QWidget* container, WindowImpl* window, UINT message)
    : container_(container), window_(window), message_(message), menu_(this) { }

QAction* MenuImpl::AddAction(QWidget* parent, UINT id, const QString& text) {
    auto* action = new QAction(text, parent);
    action->setProperty(CommandProperty, id);
    // The key after a tab in the item's text chooses it too, also while the menu bar is hidden.
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) {
        action->setShortcut(QKeySequence(text.mid(tab + 1)));
        if (QWidget* window = container_->window(); window != nullptr && window != parent)
            window->addAction(action);
    }
    WindowImpl* window = window_;
    UINT message = message_;
    // Copies of the window and message are captured, not `this`. The action is the context, so the
    // connection ends when the action is deleted.
    QObject::connect(action, &QAction::triggered, action,
        [window, message, id] { window->Send(message, id, 0); });
    parent->addAction(action);
    return action;
}

void MenuImpl::AddItems(QWidget* parent, const std::vector<MenuItemTemplate>& items) {
    for (const MenuItemTemplate& item : items) {
        // An item with id 0 and no children becomes a plain action with command 0, not a sub-menu.
        if (item.id == 0 && !item.items.empty()) {
            auto* popup = new QMenu(ShownText(item.text), parent);
            AddItems(popup, item.items);
            parent->addAction(popup->menuAction());
        } else {
            AddAction(parent, item.id, ShownText(item.text));
        }
    }
}

void MenuImpl::Build(const std::vector<MenuItemTemplate>& items) {
    AddItems(container_, items);
}

void MenuImpl::Append(bool separator, UINT id, const std::u16string& text) {
    if (separator) {
        // The separator is owned by the container, so `Clear` deletes it.
        auto* action = new QAction(container_);
        action->setSeparator(true);
        container_->addAction(action);
        return;
    }
    AddAction(container_, id, ShownText(text));
}

QAction* MenuImpl::Find(UINT id) const {
    return FindIn(container_, id);
}

std::vector<std::pair<std::u16string, UINT>> MenuImpl::Items(bool withSeparators) const {
    std::vector<std::pair<std::u16string, UINT>> out;
    Collect(container_, u"", withSeparators, out);
    return out;
}

void MenuImpl::Clear() {
    for (QAction* action : container_->actions()) {
        container_->removeAction(action);
        // Actions the container does not own, such as a sub-menu's own action, are only detached,
        // not deleted.
        if (action->parent() == container_)
            delete action;
    }
}

SystemMenu::SystemMenu(QWidget* window, WindowImpl* impl, DWORD style)
    : window_(window), style_(style), popup_(new QMenu(window)),
      menu_(popup_, impl, WM_SYSCOMMAND) {
    // States are refreshed just before each display, since the window may have been minimised or
    // maximised after `Revert`.
    QObject::connect(popup_, &QMenu::aboutToShow, popup_, [this] { UpdateStates(); });
    Revert();
}

void SystemMenu::Revert() {
    menu_.Clear();
    // With WS_MINIMIZEBOX alone the menu reads Restore, Minimize, a separator, Close; with neither
    // style it holds only Close.
    bool canMinimise = (style_ & WS_MINIMIZEBOX) != 0;
    bool canMaximise = (style_ & WS_MAXIMIZEBOX) != 0;
    if (canMinimise || canMaximise)
        menu_.Append(false, SC_RESTORE, u"&Restore");
    if (canMinimise)
        menu_.Append(false, SC_MINIMIZE, u"Mi&nimize");
    if (canMaximise)
        menu_.Append(false, SC_MAXIMIZE, u"Ma&ximize");
    if (canMinimise || canMaximise)
        menu_.Append(true, 0, u"");
    menu_.Append(false, SC_CLOSE, u"&Close");
    UpdateStates();
}

void SystemMenu::UpdateStates() {
    bool minimised = window_->isMinimized();
    bool maximised = window_->isMaximized();
    // Restore is enabled only while the window is minimised or maximised.
    if (QAction* restore = menu_.Find(SC_RESTORE))
        restore->setEnabled(minimised || maximised);
    if (QAction* minimise = menu_.Find(SC_MINIMIZE))
        minimise->setEnabled(!minimised);
    if (QAction* maximise = menu_.Find(SC_MAXIMIZE))
        maximise->setEnabled(!maximised);
}

void SystemMenu::Popup(const QPoint& where) {
    popup_->popup(where);
}

} // namespace platform::window
