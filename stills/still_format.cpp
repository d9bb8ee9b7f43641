/*
 * Keeps one table of each picture type's extension and filter text. From it come the save dialog's
 * type order and filter, and the type a typed name ends in. StillPathFor and StillTypeOfPath both
 * decide through TypedStillType, so a file's extension and the type written into it agree.
 */
#include "stills/still_format.h"

namespace {

struct StillTypeText {
    PictureType type;
    const TCHAR* extension;
    const TCHAR* filter;
};

constexpr StillTypeText kStillTypes[] = {
    { PictureType::Bmp, u".bmp", u"BMP picture (*.bmp)|*.bmp|" },
    { PictureType::Png, u".png", u"PNG picture (*.png)|*.png|" },
    { PictureType::Jpeg, u".jpg", u"JPEG picture (*.jpg *.jpeg)|*.jpg;*.jpeg|" },
};

const StillTypeText& TextOf(PictureType type) {
    for (const StillTypeText& text : kStillTypes) {
        if (text.type == type)
            return text;
    }
    // A type missing from the table gets BMP's texts.
    return kStillTypes[0];
}

CString LowerEnding(const CString& name, int length) {
    CString ending = name.Right(length);
    ending.MakeLower();
    return ending;
}

} // namespace

const TCHAR* StillExtension(PictureType type) {
    return TextOf(type).extension;
}

std::array<PictureType, 3> StillTypeOrder(PictureType chosen) {
    // Slot 0 keeps `chosen`; the loop fills slots 1 and 2 in table order, so Png gives Png, Bmp,
    // Jpeg.
    std::array<PictureType, 3> order { chosen, chosen, chosen };
    size_t next = 1;
    for (const StillTypeText& text : kStillTypes) {
        if (text.type != chosen)
            order[next++] = text.type;
    }
    return order;
}

CString StillFilter(PictureType chosen) {
    CString filter;
    for (PictureType type : StillTypeOrder(chosen))
        filter += TextOf(type).filter;
    // Every entry already ends in '|'; this one more makes the whole list end in "||".
    return filter + u"|";
}

std::optional<PictureType> TypedStillType(const CString& name) {
    if (LowerEnding(name, 5).Compare(u".jpeg") == 0)
        return PictureType::Jpeg;
    const CString ending = LowerEnding(name, 4);
    for (const StillTypeText& text : kStillTypes) {
        if (ending.Compare(text.extension) == 0)
            return text.type;
    }
    return std::nullopt;
}

CString StillPathFor(const CString& name, PictureType filtered) {
    if (TypedStillType(name))
        return name;
    return name + StillExtension(filtered);
}

PictureType StillTypeOfPath(const CString& path, PictureType filtered) {
    return TypedStillType(path).value_or(filtered);
}
