// The resources the window framework's tests build their windows from.
#pragma once

namespace camlark::test {

enum : unsigned {
    MainDialog = 200, // menu bar, minimise and maximise boxes, no controls
    FormDialog = 201, // OK, Cancel, two edits, up-down, statics
    ListDialog = 202, // OK, Cancel, a notifying list box, a Refresh button
    PlainDialog = 203, // an edit and a button, no default button
    IconDialog = 204, // the icon control and OK
    TestMenu = 300,
    TestIcon = 128,
    AboutString = 500,
    EmptyString = 501,
};

enum : int {
    FirstEdit = 11,
    SecondEdit = 12,
    UpDown = 21,
    PrefixStatic = 22,
    NoPrefixStatic = 23,
    List = 30,
    RefreshButton = 31,
    OtherButton = 40,
    IconControl = 41,
};

enum : unsigned { ExitCommand = 100, OneCommand = 101, TwoCommand = 102 };

} // namespace camlark::test
