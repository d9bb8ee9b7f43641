/*
 * Turns a program's text into the text shown: the whole text is looked up in the catalog first,
 * and when that has no translation it is matched against the catalog's composed sources, whose
 * translation is filled with the matched parts, each translated again the same way.
 */
#include "platform/window/qt/shown_text.h"

#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QRegularExpression>

#include "platform/window/qt/user_language.h"
#include "platform/window/qt/window_impl.h"
#include "platform/window/translations.h"

namespace platform::window {

namespace {

// Every catalog lookup uses this context.
constexpr const char* kContext = "Camlark";

// A composed source as a whole-text match: each %N takes any text, within one line unless it
// starts or ends the source.
struct Pattern {
    QString source;
    QRegularExpression match;
    std::vector<int> numbers; // of the placeholders, in the order they appear
};

Pattern PatternOf(const char* sourceText) {
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+)"));
    Pattern pattern { QString::fromUtf8(sourceText), {}, {} };
    // For "Cannot open %1: %2", %1 matches within one line and %2, which ends the source, matches
    // any text, lines included; numbers becomes {1, 2}.
    QString expression = QStringLiteral("\\A");
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = placeholder.globalMatch(pattern.source);
         it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        expression
            += QRegularExpression::escape(pattern.source.mid(at, found.capturedStart() - at));
        const bool atAnEnd
            = found.capturedStart() == 0 || found.capturedEnd() == pattern.source.size();
        expression += atAnEnd ? QStringLiteral("([\\s\\S]*)") : QStringLiteral("([^\\n]*)");
        pattern.numbers.push_back(found.captured(1).toInt());
        at = found.capturedEnd();
    }
    expression += QRegularExpression::escape(pattern.source.mid(at)) + QStringLiteral("\\z");
    pattern.match.setPattern(expression);
    return pattern;
}

const std::vector<Pattern>& Patterns() {
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> made;
        for (const char* source : ComposedTextPatterns())
            made.push_back(PatternOf(source));
        return made;
    }();
    return patterns;
}

// Declared ahead because Filled translates each captured part through it, and it reaches Filled
// through ComposedTranslation.
QString Translate(const QString& text);

// The translation with each placeholder replaced by its part of the text, translated in turn.
QString Filled(const Pattern& pattern, const QRegularExpressionMatch& found) {
    const QString translation = QCoreApplication::translate(kContext, pattern.source.toUtf8());
    QString filled;
    for (qsizetype i = 0; i < translation.size(); ++i) {
        qsizetype end = i + 1;
        // Only a % followed by digits is a placeholder; end stops after the last digit.
        while (translation[i] == u'%' && end < translation.size() && translation[end].isDigit())
            ++end;
        const int number = end > i + 1 ? translation.mid(i + 1, end - i - 1).toInt() : 0;
        int group = 0;
        while (group < static_cast<int>(pattern.numbers.size())
            && pattern.numbers[static_cast<size_t>(group)] != number)
            ++group;
        // A % without a nonzero number, or with one the source lacks, is copied as written.
        // Placeholders are found by number, so a translation that orders them "%2 … %1" still gets
        // the right parts.
        if (number == 0 || group == static_cast<int>(pattern.numbers.size())) {
            filled += translation[i];
            continue;
        }
        filled += Translate(found.captured(group + 1));
        i = end - 1;
    }
    return filled;
}

std::optional<QString> ComposedTranslation(const QString& text) {
    for (const Pattern& pattern : Patterns()) {
        const QRegularExpressionMatch found = pattern.match.match(text);
        // The first pattern, in the order ComposedTextPatterns lists them, that matches wins.
        if (found.hasMatch())
            return Filled(pattern, found);
    }
    return std::nullopt;
}

QString Translate(const QString& text) {
    const QByteArray source = text.toUtf8();
    const QString whole = QCoreApplication::translate(kContext, source.constData());
    // A lookup that returns the text unchanged counts as untranslated.
    if (whole != text)
        return whole;
    return ComposedTranslation(text).value_or(text);
}

} // namespace

QString ShownText(const std::u16string& text) {
    const QString written = ToQString(text);
    // Empty text is never looked up.
    return TranslatesTexts() && !written.isEmpty() ? Translate(written) : written;
}

QString ShownText(const char16_t* text) {
    // A null pointer shows as empty text.
    return ShownText(std::u16string(text != nullptr ? text : u""));
}

} // namespace platform::window
