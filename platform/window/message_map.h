// Message and command tables: each class maps a message, command or notification number to a member
// handler, in the order declared, and chains to its base class's table.
#pragma once

#include <functional>
#include <vector>

#include "platform/window/constants.h"

class CCmdTarget;
struct NMHDR;

// The message being handled: its number, parameters and the result to give back.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct MessageMapEntry {
    UINT message; // WM_COMMAND for commands, WM_NOTIFY for notifications
    UINT code; // notification code; 0 otherwise
    UINT id; // command or control number; 0 for plain messages
    std::function<LRESULT(CCmdTarget&, const Message&)> handler;
};

struct MessageMap {
    const MessageMap* base; // the base class's table, searched after this one; null at the root
    std::vector<MessageMapEntry> entries;
};

namespace platform::window {

template <class T> MessageMapEntry MapCommand(UINT id, void (T::*handler)()) {
    return { WM_COMMAND, 0, id, [handler](CCmdTarget& target, const Message&) -> LRESULT {
                (static_cast<T&>(target).*handler)();
                return 0;
            } };
}

template <class T> MessageMapEntry MapSysCommand(void (T::*handler)(UINT, LPARAM)) {
    return { WM_SYSCOMMAND, 0, 0, [handler](CCmdTarget& target, const Message& m) -> LRESULT {
                (static_cast<T&>(target).*handler)(static_cast<UINT>(m.wParam), m.lParam);
                return 0;
            } };
}

template <class T> MessageMapEntry MapPaint(void (T::*handler)()) {
    return { WM_PAINT, 0, 0, [handler](CCmdTarget& target, const Message&) -> LRESULT {
                (static_cast<T&>(target).*handler)();
                return 0;
            } };
}

template <class T> MessageMapEntry MapQueryDragIcon(HCURSOR (T::*handler)()) {
    return { WM_QUERYDRAGICON, 0, 0, [handler](CCmdTarget& target, const Message&) -> LRESULT {
                return reinterpret_cast<LRESULT>((static_cast<T&>(target).*handler)());
            } };
}

template <class T> MessageMapEntry MapSize(void (T::*handler)(UINT, int, int)) {
    return { WM_SIZE, 0, 0, [handler](CCmdTarget& target, const Message& m) -> LRESULT {
                (static_cast<T&>(target).*handler)(
                    static_cast<UINT>(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam));
                return 0;
            } };
}

template <class T> MessageMapEntry MapTimer(void (T::*handler)(UINT_PTR)) {
    return { WM_TIMER, 0, 0, [handler](CCmdTarget& target, const Message& m) -> LRESULT {
                (static_cast<T&>(target).*handler)(static_cast<UINT_PTR>(m.wParam));
                return 0;
            } };
}

template <class T> MessageMapEntry MapMessage(UINT message, LRESULT (T::*handler)(WPARAM, LPARAM)) {
    return { message, 0, 0, [handler](CCmdTarget& target, const Message& m) -> LRESULT {
                return (static_cast<T&>(target).*handler)(m.wParam, m.lParam);
            } };
}

template <class T>
MessageMapEntry MapNotify(UINT code, UINT id, void (T::*handler)(NMHDR*, LRESULT*)) {
    return { WM_NOTIFY, code, id, [handler](CCmdTarget& target, const Message& m) -> LRESULT {
                LRESULT result = 0;
                (static_cast<T&>(target).*handler)(reinterpret_cast<NMHDR*>(m.lParam), &result);
                return result;
            } };
}

} // namespace platform::window

// Declares a class's table inside the class body.
#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    const MessageMap* GetMessageMap() const override;                                              \
                                                                                                   \
private:

// Defines the table of `theClass`, chained to the table of `baseClass`; entries follow in order.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const {                                            \
        using ThisClass = theClass;                                                                \
        static const MessageMap map {                                                              \
            baseClass::GetMessageMap(), {

#define END_MESSAGE_MAP()                                                                          \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    return &map;                                                                                   \
    }

#define ON_COMMAND(id, handler) platform::window::MapCommand<ThisClass>(id, &ThisClass::handler),
#define ON_WM_SYSCOMMAND() platform::window::MapSysCommand<ThisClass>(&ThisClass::OnSysCommand),
#define ON_WM_PAINT() platform::window::MapPaint<ThisClass>(&ThisClass::OnPaint),
#define ON_WM_QUERYDRAGICON()                                                                      \
    platform::window::MapQueryDragIcon<ThisClass>(&ThisClass::OnQueryDragIcon),
#define ON_WM_SIZE() platform::window::MapSize<ThisClass>(&ThisClass::OnSize),
#define ON_WM_TIMER() platform::window::MapTimer<ThisClass>(&ThisClass::OnTimer),
// A message of the program's own (WM_APP and above) with its two parameters.
#define ON_MESSAGE(message, handler)                                                               \
    platform::window::MapMessage<ThisClass>(message, &ThisClass::handler),
#define ON_NOTIFY(code, id, handler)                                                               \
    platform::window::MapNotify<ThisClass>(code, id, &ThisClass::handler),

// The root of every class with a message table.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const;
    // Looks `message` up in this object's tables (most derived first); stores the handler's result
    // and returns true when an entry handled it.
    bool DispatchToMap(const Message& message, LRESULT* result);
};
